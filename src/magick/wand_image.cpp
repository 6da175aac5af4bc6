/*
 * Wraps one MagickWand handle as an image that can be opened or made blank, edited, read by pixel
 * and written out. Edits either change the handle in place or have the library make a new wand,
 * which is registered and swapped in for the old one. Animated GIFs are first coalesced to full
 * frames, so that one geometry fits each of them. The handle and the chosen output format are the
 * state that the methods share: format() sets the latter, clones carry it along, and save()
 * prefers it over the file's extension. Arguments are mostly checked here before they reach the
 * library, and library failures are raised through check().
 */
#include "magick/wand_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "magick/check.h"
#include "magick/error.h"
#include "magick/library.h"
#include "magick/safe_write.h"

namespace magick {
namespace {

using detail::check;

// The placements crop() accepts, in the library's order.
constexpr std::array<std::string_view, 11> kGravityTypes = {
    "forget", "north_west", "north", "north_east", "west",  "center",
    "east",   "south_west", "south", "south_east", "static"};

// Refuses zero as well as negatives. Callers run it before they cast to std::size_t, where -1
// would turn into a huge size.
void require_natural(std::string_view name, std::int64_t value) {
  if (value < 1) {
    throw MagickError(std::string(name) + "=" + std::to_string(value) +
                      " must be a natural number greater than 0");
  }
}

// Unlike require_natural this lets zero through; only negative values are refused.
void require_positive(std::string_view name, std::int64_t value) {
  if (value < 0) {
    throw MagickError(std::string(name) + "=" + std::to_string(value) +
                      " must be a positive integer");
  }
}

// An edge against its bound: absent takes the default, negative counts from the far edge, the
// bound itself is allowed.
std::int64_t edge_rule(std::optional<std::int64_t> n, std::int64_t bound, std::int64_t fallback) {
  // With a bound of 100, an absent edge gives the fallback, -10 gives 90, 100 stays 100 and 101 is
  // refused.
  if (!n) return fallback;
  if (*n > bound) throw MagickError(std::to_string(*n) + " > " + std::to_string(bound));
  return *n < 0 ? bound + *n : *n;
}

// Top-left offset of a w x h window placed by gravity on a W x H image.
std::pair<std::int64_t, std::int64_t> gravity_offset(const std::string& gravity, std::int64_t w,
                                                     std::int64_t h, std::int64_t image_w,
                                                     std::int64_t image_h) {
  // An unknown name has to be stopped here, since the chain of tests below would otherwise let it
  // fall through to the top-left corner.
  if (std::find(kGravityTypes.begin(), kGravityTypes.end(), gravity) == kGravityTypes.end()) {
    throw MagickError("gravity must be defined in GRAVITY_TYPES, not '" + gravity + "'");
  }
  // Each half is cut separately, which can differ by one from halving the difference: an image 100
  // wide and a window 51 wide give 50 - 25 = 25, while (100 - 51) / 2 would give 24.
  const std::int64_t middle_x = image_w / 2 - w / 2;
  const std::int64_t middle_y = image_h / 2 - h / 2;
  // A window larger than the image gives a negative offset here: 100 - 120 = -20.
  const std::int64_t far_x = image_w - w;
  const std::int64_t far_y = image_h - h;
  if (gravity == "north") return {middle_x, 0};
  if (gravity == "north_east") return {far_x, 0};
  if (gravity == "west") return {0, middle_y};
  if (gravity == "center") return {middle_x, middle_y};
  if (gravity == "east") return {far_x, middle_y};
  if (gravity == "south_west") return {0, far_y};
  if (gravity == "south") return {middle_x, far_y};
  if (gravity == "south_east") return {far_x, far_y};
  return {0, 0};  // north_west, forget, static
}

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: std::toupper is undefined for a negative char, which bytes
  // above 127 can be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's text, so it is valid only as long as that text; format()
// copies it into a string at once. Text made only of blanks gives an empty view.
std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The format the library's own rule takes from a file name: the extension, when the library has
// an encoder of that name.
std::optional<std::string> format_from_extension(const std::filesystem::path& filename) {
  std::string extension = filename.extension().string();
  // Covers a name without an extension (empty) and one that ends in a dot (just "."), so that
  // substr(1) below leaves at least one character.
  if (extension.size() < 2) return std::nullopt;
  extension = upper(extension.substr(1));
  // Only letters and digits reach the library's lookup, so a wildcard such as "*" cannot match
  // some unrelated format.
  if (!std::all_of(extension.begin(), extension.end(),
                   [](unsigned char c) { return std::isalnum(c) != 0; })) {
    return std::nullopt;
  }
  ExceptionInfo* exception = AcquireExceptionInfo();
  const MagickInfo* info = GetMagickInfo(extension.c_str(), exception);
  DestroyExceptionInfo(exception);
  // A format that the library can read but not write has an entry without an encoder. It counts as
  // no match, and save() then falls back to the image's own format.
  if (info == nullptr || GetImageEncoder(info) == nullptr) return std::nullopt;
  return extension;
}

// Refuses to write the images of `wand` as one WebP animation when its canvas (the largest page,
// or the farthest frame edge where that lies beyond it), times the number of frames, lies beyond
// the library's limits: the library's WebP encoder builds a full-canvas picture for each frame
// and ends the process on a canvas of that kind (a few tiny GIF or WebP frames on a huge page).
void require_webp_canvas(MagickWand* wand, const std::filesystem::path& filename) {
  const std::size_t frames = MagickGetNumberImages(wand);
  // A single image is not written as an animation, so it passes without a check.
  if (frames <= 1) return;
  // The loop below moves the iterator; the position is kept and put back so that the caller finds
  // the same current image.
  const ssize_t current = MagickGetIteratorIndex(wand);
  std::int64_t width = 0, height = 0;
  for (std::size_t index = 0; index < frames; ++index) {
    MagickSetIteratorIndex(wand, static_cast<ssize_t>(index));
    std::size_t page_width = 0, page_height = 0;
    ssize_t x = 0, y = 0;
    MagickGetImagePage(wand, &page_width, &page_height, &x, &y);
    const auto right =
        static_cast<std::int64_t>(x) + static_cast<std::int64_t>(MagickGetImageWidth(wand));
    const auto bottom =
        static_cast<std::int64_t>(y) + static_cast<std::int64_t>(MagickGetImageHeight(wand));
    // Width and height grow independently, so the largest width may come from one frame and the
    // largest height from another. A frame 50 wide at x = 1000 on a page 500 wide counts as 1050;
    // a frame whose page is 0 counts by its own edges.
    width = std::max({width, static_cast<std::int64_t>(page_width), right});
    height = std::max({height, static_cast<std::int64_t>(page_height), bottom});
  }
  MagickSetIteratorIndex(wand, current);
  detail::require_within_limits(width, height, frames, filename.string());
}

}  // namespace

// Takes over the handle, which must already be registered, because release() gives it back through
// the registry.
WandImage::WandImage(MagickWand* handle) : handle_(handle) {}

// The source is left with a null handle, so its destructor releases nothing and the wand has one
// owner.
WandImage::WandImage(WandImage&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), format_(std::move(other.format_)) {}

WandImage& WandImage::operator=(WandImage&& other) noexcept {
  // Without this test a self-assignment would release the very handle it is about to keep.
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, nullptr);
    format_ = std::move(other.format_);
  }
  return *this;
}

WandImage::~WandImage() { release(); }

WandImage WandImage::open(const std::filesystem::path& filename,
                          const std::optional<SizeHint>& size_hint) {
  // The wand gets its owner at once, so that a throw further down releases it through the
  // destructor.
  WandImage image(detail::new_registered_wand());
  if (size_hint) {
    const std::string hint =
        std::to_string(size_hint->width) + "x" + std::to_string(size_hint->height);
    // The hint has to be on the wand before the read, because it acts while the JPEG is decoded: a
    // width of 800 and a height of 600 are passed as "800x600".
    if (MagickSetOption(image.handle_, "jpeg:size", hint.c_str()) == MagickFalse) {
      check(image.handle_);
    }
  }
  detail::read_into(image.handle_, filename.string(), false);
  // The option would otherwise travel with the handle into clones and later reads; without it
  // the image is set up as one opened without a hint.
  if (size_hint) MagickDeleteOption(image.handle_, "jpeg:size");
  if (MagickSetFormat(image.handle_, "") == MagickFalse) check(image.handle_);
  return image;
}

WandImage WandImage::blank(std::int64_t width, std::int64_t height) {
  return blank(width, height, Color("transparent"));
}

WandImage WandImage::blank(std::int64_t width, std::int64_t height, std::string_view background) {
  return blank(width, height, Color(background));
}

WandImage WandImage::blank(std::int64_t width, std::int64_t height, const Color& background) {
  WandImage image(detail::new_registered_wand());
  // These checks come before the casts to std::size_t below; the wand made above is released by
  // the destructor of image when one of them throws.
  require_natural("width", width);
  require_natural("height", height);
  ScopedPixelWand pixel(background);
  if (MagickNewImage(image.handle_, static_cast<std::size_t>(width),
                     static_cast<std::size_t>(height), pixel.get()) == MagickFalse) {
    check(image.handle_);
    // ImageMagick 6 can lose the reason with the image it failed to make (a canvas beyond the
    // resource limits): a handle without an image must not pass for a canvas.
    throw MagickError("width=" + std::to_string(width) + " height=" + std::to_string(height) +
                      ": the canvas could not be made");
  }
  return image;
}

MagickWand* WandImage::checked_handle() const {
  // A handle is null after release() or after the image was moved from. Methods call this first,
  // so that such use ends in a MagickError instead of a null pointer passed to the library.
  if (handle_ == nullptr) throw MagickError("the image has been released");
  return handle_;
}

std::int64_t WandImage::width() const {
  return static_cast<std::int64_t>(MagickGetImageWidth(checked_handle()));
}

std::int64_t WandImage::height() const {
  return static_cast<std::int64_t>(MagickGetImageHeight(checked_handle()));
}

std::size_t WandImage::image_count() const { return MagickGetNumberImages(checked_handle()); }

std::string WandImage::image_format() const {
  return detail::take_string(MagickGetImageFormat(checked_handle()));
}

bool WandImage::is_gif_sequence() const {
  // The cheap count comes first: a still GIF is not a sequence, and the format and MIME lookups
  // are needed only for several images.
  if (MagickGetNumberImages(handle_) <= 1) return false;
  const std::string format = image_format();
  if (format.empty()) return false;
  const std::string mime = detail::take_string(MagickToMime(format.c_str()));
  return mime == "image/gif" || mime == "image/x-gif";
}

// GIF frames may hold just the region that changed, at an offset. Coalescing gives each frame the
// full canvas, so that resize() and crop() can apply the same numbers to all of them. The handle
// is replaced, not edited.
void WandImage::coalesce() {
  start();
  MagickWand* coalesced = MagickCoalesceImages(handle_);
  if (coalesced == nullptr) {
    check(handle_);
    return;
  }
  // Registered before it becomes the handle, since replace_handle() and the later release both
  // rely on the registry.
  detail::register_wand(coalesced);
  replace_handle(coalesced);
}

// Releases the old wand, so a pointer taken earlier from handle() must not be used after this. The
// new wand must already be registered; format_ is left as it is.
void WandImage::replace_handle(MagickWand* registered) {
  registry::release(handle_);
  handle_ = registered;
}

// Runs a single-image library call on every image of the handle, stopping at the first that
// reports failure; returns the last result.
template <typename Op>
void WandImage::for_each_frame(Op op) {
  // The index of the last image is found by moving there. The loop also ends there, so after a
  // full run the last image is the current one.
  MagickSetLastIterator(handle_);
  const ssize_t last = MagickGetIteratorIndex(handle_);
  MagickResetIterator(handle_);
  for (ssize_t index = 0; index <= last; ++index) {
    MagickSetIteratorIndex(handle_, index);
    // The operation takes no index: it works on the handle's current image, which the line above
    // has just selected. Images before a failing one stay changed.
    if (op() == MagickFalse) {
      check(handle_);
      return;
    }
  }
  check(handle_);
}

void WandImage::resize(std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
  checked_handle();
  // An absent side keeps its present length and is not scaled in proportion: 50 by nothing on a
  // 100 x 80 image gives 50 x 80.
  const std::int64_t w = width.value_or(this->width());
  const std::int64_t h = height.value_or(this->height());
  require_natural("width", w);
  require_natural("height", h);
  auto call = [&] {
    return MagickResizeImage(handle_, static_cast<std::size_t>(w), static_cast<std::size_t>(h),
                             UndefinedFilter, 1.0);
  };
  // The target size is fixed before coalescing, so all frames get the same one even where a frame
  // was smaller than the canvas.
  if (is_gif_sequence()) {
    coalesce();
    for_each_frame(call);
  } else if (call() == MagickFalse) {
    check(handle_);
  } else {
    check(handle_);
  }
  // The wand's own size setting is separate from the pixels and is brought in line with the new
  // size here.
  if (MagickSetSize(handle_, static_cast<std::size_t>(w), static_cast<std::size_t>(h)) ==
      MagickFalse) {
    check(handle_);
  }
}

void WandImage::crop(const CropArgs& args) {
  checked_handle();
  // Both would set the same edge. The test also means that with gravity, which requires width and
  // height, right and bottom are necessarily absent.
  if (args.right && args.width) {
    throw MagickError("parameters right and width are exclusive each other; use one at a time");
  }
  if (args.bottom && args.height) {
    throw MagickError("parameters bottom and height are exclusive each other; use one at a time");
  }
  const std::int64_t image_w = width();
  const std::int64_t image_h = height();
  std::int64_t left = 0;
  std::int64_t top = 0;
  // An empty gravity counts as none. With a gravity, args.left and args.top are not read.
  if (args.gravity && !args.gravity->empty()) {
    if (!args.width || !args.height) {
      throw MagickError("both width and height must be defined with gravity");
    }
    std::tie(left, top) =
        gravity_offset(*args.gravity, *args.width, *args.height, image_w, image_h);
  } else {
    left = edge_rule(args.left, image_w, 0);
    top = edge_rule(args.top, image_h, 0);
  }
  std::int64_t w = 0;
  std::int64_t h = 0;
  if (args.width) {
    w = *args.width;
  } else {
    // right is an edge, not a length, so left is taken off: on an image 100 wide, left = 20 and
    // right = -10 give 90 - 20 = 70.
    w = edge_rule(args.right, image_w, image_w) - left;
  }
  if (args.height) {
    h = *args.height;
  } else {
    h = edge_rule(args.bottom, image_h, image_h) - top;
  }
  // Catches edges that cross or meet, such as left = 60 with right = 40, before the casts to
  // unsigned sizes.
  require_natural("width", w);
  require_natural("height", h);
  // A crop to the whole image changes nothing, so an animation is not coalesced and the page is
  // kept.
  if (left == 0 && top == 0 && w == image_w && h == image_h) {
    check(handle_);
    return;
  }
  auto call = [&] {
    const MagickBooleanType ok =
        MagickCropImage(handle_, static_cast<std::size_t>(w), static_cast<std::size_t>(h),
                        static_cast<ssize_t>(left), static_cast<ssize_t>(top));
    // A crop leaves the old canvas size and the offset in the page. Resetting it makes the cut-out
    // region a canvas of its own; otherwise formats that store a page would still place it within
    // the old one.
    if (ok != MagickFalse) MagickResetImagePage(handle_, nullptr);
    return ok;
  };
  if (is_gif_sequence()) {
    coalesce();
    for_each_frame(call);
  } else {
    call();
    check(handle_);
  }
}

void WandImage::extent(std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
  checked_handle();
  // Zero means the same as absent here, the present length; so only a negative value can fail the
  // check below.
  const std::int64_t w = width.value_or(0) == 0 ? this->width() : *width;
  const std::int64_t h = height.value_or(0) == 0 ? this->height() : *height;
  require_positive("width", w);
  require_positive("height", h);
  MagickExtentImage(handle_, static_cast<std::size_t>(w), static_cast<std::size_t>(h), 0, 0);
  check(handle_);
}

void WandImage::composite(const WandImage& source, std::int64_t left, std::int64_t top) {
  // Both handles are tested, this one here and the source's in the call, so a released image on
  // either side is refused.
  checked_handle();
  MagickCompositeImage(handle_, source.checked_handle(), OverCompositeOp,
                       static_cast<ssize_t>(left), static_cast<ssize_t>(top));
  check(handle_);
}

WandImage WandImage::clone() const {
  checked_handle();
  start();
  // The copy holds all images of the handle, unlike current_frame(), which takes one out of
  // several.
  MagickWand* copy = CloneMagickWand(handle_);
  if (copy == nullptr) {
    check(handle_);
    throw MagickError("CloneMagickWand failed");
  }
  detail::register_wand(copy);
  WandImage image(copy);
  // The chosen format lives beside the handle, not in it, so it has to be copied by hand for
  // save() to act alike on the copy.
  image.format_ = format_;
  return image;
}

WandImage WandImage::current_frame() const {
  // With one image or none there is nothing to pick out, and a full clone serves.
  if (image_count() <= 1) return clone();
  start();
  MagickWand* frame = MagickGetImage(handle_);
  if (frame == nullptr) {
    check(handle_);
    throw MagickError("MagickGetImage failed");
  }
  detail::register_wand(frame);
  WandImage image(frame);
  image.format_ = format_;
  return image;
}

std::size_t WandImage::depth() const { return MagickGetImageDepth(checked_handle()); }

void WandImage::depth(std::size_t bits) {
  if (MagickSetImageDepth(checked_handle(), bits) == MagickFalse) check(handle_);
}

bool WandImage::holds_rgb() const { return detail::holds_rgb(checked_handle()); }

void WandImage::transform_to_srgb() {
  if (MagickTransformImageColorspace(checked_handle(), sRGBColorspace) == MagickFalse) {
    check(handle_);
  }
}

void WandImage::background_color(const Color& color) {
  checked_handle();
  ScopedPixelWand pixel(color);
  // A wand that holds no image yet has nothing to set the colour on, so the colour goes to the
  // wand's own setting instead.
  const MagickBooleanType ok = MagickGetNumberImages(handle_) > 0
                                   ? MagickSetImageBackgroundColor(handle_, pixel.get())
                                   : MagickSetBackgroundColor(handle_, pixel.get());
  if (ok == MagickFalse) check(handle_);
}

void WandImage::background_color(std::string_view color) { background_color(Color(color)); }

void WandImage::transform_resize(std::string_view geometry) {
  checked_handle();
  if (!std::all_of(geometry.begin(), geometry.end(),
                   [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    throw MagickError("resize must only contain ascii-encodable characters.");
  }
  // A string_view need not end in a null byte, which the library's C string argument needs.
  const std::string text(geometry);
  if (!is_gif_sequence()) {
    start();
    // The library returns a new wand here instead of changing the old one, hence the registration
    // and swap that follow. On a null result the present handle stays in place.
    MagickWand* result = MagickTransformImage(handle_, "", text.c_str());
    if (result == nullptr) {
      check(handle_);
      return;
    }
    detail::register_wand(result);
    replace_handle(result);
    check(handle_);
    return;
  }
  coalesce();
  // The resized frames are gathered in a second wand, and the handle is swapped only once all are
  // there; a failure midway leaves the handle with its coalesced frames at their old size.
  MagickWand* frames = detail::new_registered_wand();
  detail::ReleaseGuard guard(frames);
  MagickSetLastIterator(handle_);
  const ssize_t last = MagickGetIteratorIndex(handle_);
  MagickResetIterator(handle_);
  for (ssize_t index = 0; index <= last; ++index) {
    MagickSetIteratorIndex(handle_, index);
    start();
    MagickWand* frame = MagickTransformImage(handle_, "", text.c_str());
    if (frame == nullptr) {
      check(handle_);
      return;
    }
    detail::register_wand(frame);
    // MagickAddImage copies the images it is given, so this frame's wand can go at the end of each
    // pass.
    detail::ReleaseGuard frame_guard(frame);
    if (MagickAddImage(frames, frame) == MagickFalse) {
      check(frames);
      return;
    }
  }
  // From here the wand belongs to this object; without the dismissal the guard would release the
  // handle now in use.
  guard.dismiss();
  replace_handle(frames);
  check(handle_);
}

void WandImage::format(std::string_view name) {
  checked_handle();
  const std::string trimmed(trim(name));
  if (MagickSetImageFormat(handle_, upper(trimmed).c_str()) == MagickFalse) {
    // The message below replaces the library's own, which must not linger on the handle and be
    // reported by a later check.
    detail::discard_exception(handle_);
    throw MagickError("'" + trimmed + "' is unsupported format");
  }
  if (MagickSetFilename(handle_, ("buffer." + lower(trimmed)).c_str()) == MagickFalse) {
    check(handle_);
  }
  // Set last, so a refused name leaves the earlier choice in force. " jpg " is kept as "JPG", with
  // "buffer.jpg" as the wand's file name.
  format_ = upper(trimmed);
}

void WandImage::save(const std::filesystem::path& filename) {
  checked_handle();
  // The format is decided here, never from the name by the library: the chosen one, else the
  // extension's coder, else the image's own format.
  std::string format;
  // A format set through format() wins over the extension: after format("png"), saving to "a.jpg"
  // writes PNG data.
  if (format_ && !format_->empty()) {
    format = *format_;
  } else if (auto from_extension = format_from_extension(filename)) {
    format = *from_extension;
  } else {
    format = image_format();
  }
  // Has to come before the encoding below, where the canvas would already be built. A chosen
  // format is in capitals already, but image_format() need not be.
  if (upper(format) == "WEBP") require_webp_canvas(handle_, filename);
  // An explicit "FORMAT:" file name makes the encoder take exactly that format; the handle's
  // own file name setting is put back afterwards.
  const std::string previous = detail::take_string(MagickGetFilename(handle_));
  MagickSetFilename(handle_, (format + ":").c_str());
  const bool several = MagickGetNumberImages(handle_) > 1;
  std::size_t size = 0;
  unsigned char* blob =
      several ? MagickGetImagesBlob(handle_, &size) : MagickGetImageBlob(handle_, &size);
  // Put back before the result is looked at, so the name is restored when the encoding fails too.
  MagickSetFilename(handle_, previous.c_str());
  if (blob == nullptr || size == 0) {
    // A blob of size zero is still allocated memory, and it has to be freed before the throw.
    if (blob != nullptr) MagickRelinquishMemory(blob);
    check(handle_);
    throw MagickError("no " + format + " data could be made for '" + filename.string() + "'");
  }
  try {
    write_file_replacing(filename, std::string_view(reinterpret_cast<const char*>(blob), size));
  } catch (...) {
    // The blob is plain library memory without an owner object, so it is freed by hand on both
    // ways out.
    MagickRelinquishMemory(blob);
    throw;
  }
  MagickRelinquishMemory(blob);
  // The file is written by now; what the encoder left recorded on the handle is dropped, so that
  // it does not surface at a later, unrelated call.
  detail::discard_exception(handle_);
}

Color WandImage::pixel(std::int64_t x, std::int64_t y) const {
  checked_handle();
  const std::int64_t w = width();
  const std::int64_t h = height();
  // Negative coordinates count from the far edge: on a width of 100, -1 becomes 99, while -101
  // becomes -1 and is refused below.
  if (x < 0) x += w;
  if (y < 0) y += h;
  if (x >= w) throw MagickError("x must be less than width");
  if (y >= h) throw MagickError("y must be less than height");
  if (x < 0) throw MagickError("x cannot be less than 0");
  if (y < 0) throw MagickError("y cannot be less than 0");
  start();
  PixelIterator* iterator = NewPixelIterator(handle_);
  if (iterator == nullptr) {
    check(handle_);
    throw MagickError("NewPixelIterator failed");
  }
  // Registered with its own destroy function and guarded, so the iterator is freed on the normal
  // return and on each throw below.
  registry::add(iterator,
                [](void* handle) { DestroyPixelIterator(static_cast<PixelIterator*>(handle)); });
  detail::ReleaseGuard guard(iterator);
  // PixelGetNextIteratorRow steps forward before it reads, so row 5 is reached by placing the
  // iterator on row 4. Row 0 has no row before it and needs the call for the first row.
  const MagickBooleanType placed = y == 0 ? (PixelSetFirstIteratorRow(iterator), MagickTrue)
                                          : PixelSetIteratorRow(iterator, y - 1);
  if (placed == MagickFalse) check(iterator);
  std::size_t row_width = 0;
  PixelWand** row = PixelGetNextIteratorRow(iterator, &row_width);
  // The width test keeps row[x] within the array that the iterator returned.
  if (row == nullptr || static_cast<std::int64_t>(row_width) <= x) {
    check(iterator);
    throw MagickError("row " + std::to_string(y) + " could not be read");
  }
  MagickPixelPacket record{};
  // The pixel wands of the row belong to the iterator, so the value is copied into a local record
  // before the guard frees them.
  PixelGetMagickColor(row[x], &record);
  return Color::from_record(record);
}

void WandImage::release() {
  if (handle_ == nullptr) return;
  // The handle is cleared before the registry call, so a second release, or the destructor after
  // an explicit one, does nothing.
  registry::release(std::exchange(handle_, nullptr));
}

bool WandImage::released() const { return handle_ == nullptr; }

// May return null and does not throw, unlike checked_handle(); sample_grid() tests the result
// itself.
MagickWand* WandImage::handle() const { return handle_; }

}  // namespace magick
