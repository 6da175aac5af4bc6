// The working image: one MagickWand with the image (or the frames) being modified and written.
#pragma once

#include <wand/MagickWand.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "magick/color.h"
#include "magick/loader.h"

namespace magick {

// Owns exactly one registered MagickWand from its making to its release. Made only by the
// factories open(), blank() and clone(), so none exists half made. Move-only; a moved-from or
// released image is unusable.
class WandImage {
 public:
  // Reads an image file (raster content only, under the program's policy). With a size hint,
  // JPEG content may be decoded at a reduced scale that stays at least that large (the library's
  // "jpeg:size" read option); other content ignores it. The hint is a setting of this one read
  // only: the image keeps no trace of it.
  static WandImage open(const std::filesystem::path& filename,
                        const std::optional<SizeHint>& size_hint = std::nullopt);
  // A transparent canvas of the given size.
  static WandImage blank(std::int64_t width, std::int64_t height);
  // A canvas of the given size filled with a colour.
  static WandImage blank(std::int64_t width, std::int64_t height, const Color& background);
  static WandImage blank(std::int64_t width, std::int64_t height, std::string_view background);

  WandImage(WandImage&& other) noexcept;
  WandImage& operator=(WandImage&& other) noexcept;
  WandImage(const WandImage&) = delete;
  WandImage& operator=(const WandImage&) = delete;
  ~WandImage();

  // Size in pixels of the current image.
  std::int64_t width() const;
  std::int64_t height() const;

  // Scales to exactly width x height (an absent size keeps the current one); proportions are
  // not kept. Animated GIF content is coalesced and every frame resized.
  void resize(std::optional<std::int64_t> width, std::optional<std::int64_t> height);

  // What crop() cuts: a rectangle by its edges, or a window by offset (or gravity) and size.
  struct CropArgs {
    std::optional<std::int64_t> left, top, right, bottom, width, height;
    std::optional<std::string> gravity;
  };
  // Cuts the image down to the rectangle; the page offset is cleared afterwards.
  void crop(const CropArgs& args);

  // Grows or cuts the canvas to width x height (absent or 0: the current size), the image at the
  // top-left corner over the background colour.
  void extent(std::optional<std::int64_t> width, std::optional<std::int64_t> height);

  // Lays source over this image with its top-left corner at (left, top).
  void composite(const WandImage& source, std::int64_t left, std::int64_t top);

  // An independent copy with its own handle.
  WandImage clone() const;
  // An independent copy of the current image alone, the one the single-image calls act on (for
  // a handle of one image the same as clone()).
  WandImage current_frame() const;

  // Bits per channel of the current image, as it is to be written.
  std::size_t depth() const;
  // Sets the bits per channel of the current image (fewer bits than the library holds round
  // its pixels to them).
  void depth(std::size_t bits);

  // Whether the current image holds its colours as sRGB red, green and blue or as gamma-encoded
  // grey (sRGB, grey, luma), so that its channels read as the colours they show; linear-light
  // RGB and grey do not.
  bool holds_rgb() const;
  // Converts the current image's colours to sRGB (from CMYK, Lab, YCbCr, linear light and the
  // like).
  void transform_to_srgb();

  // Sets the background colour of the current image (of the handle when it holds no image).
  void background_color(const Color& color);
  void background_color(std::string_view color);

  // Resizes by an ImageMagick geometry text ("1000": that width, the height in proportion).
  void transform_resize(std::string_view geometry);

  // Sets the output format by name (blanks around it ignored, any letter case).
  void format(std::string_view name);

  // Writes the image (every image of the handle where the format holds several) to filename,
  // exactly as named, through a temporary file renamed over the target. A symbolic link is
  // followed to the file it points to, which is replaced while the link stays; an existing file
  // that the running user may not write fails with "unable to write '<path>': Permission
  // denied" and stays as it was.
  void save(const std::filesystem::path& filename);

  // The colour of the pixel at column x, row y; negative indexes count from the right / bottom.
  Color pixel(std::int64_t x, std::int64_t y) const;

  // Destroys the handle; idempotent.
  void release();
  bool released() const;

  // Number of images in the handle.
  std::size_t image_count() const;
  // The current image's format name as the library holds it ("PNG", "JPEG", ...).
  std::string image_format() const;

  // The handle, for bulk readers in other layers; owned by this image.
  MagickWand* handle() const;

 private:
  explicit WandImage(MagickWand* handle);
  MagickWand* checked_handle() const;
  bool is_gif_sequence() const;
  void coalesce();
  // Releases the current handle and takes `registered`, a handle already in the registry.
  void replace_handle(MagickWand* registered);
  template <typename Op>
  void for_each_frame(Op op);

  MagickWand* handle_ = nullptr;
  // The format chosen by format(); when absent save() follows the target's extension.
  std::optional<std::string> format_;
};

}  // namespace magick
