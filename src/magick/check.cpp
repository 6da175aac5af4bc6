#include "magick/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "magick/error.h"
#include "magick/library.h"
#include "magick/webp.h"

namespace magick::detail {
namespace {

// The library reports through three kinds of object with the same pattern; this turns one of
// them into a MagickError once the text is fetched, cleared and freed.
template <typename Object, typename Get, typename Clear>
void check_object(Object* object, Get get, Clear clear, bool report) {
  ExceptionType severity = UndefinedException;
  char* text = get(object, &severity);
  // A text can come back even when nothing was reported, so it is freed on this path too.
  if (severity == UndefinedException) {
    if (text != nullptr) MagickRelinquishMemory(text);
    return;
  }
  // Clearing comes before the throw, so that a later check on the same object does not report this
  // failure again.
  clear(object);
  std::string message = text != nullptr ? decode_utf8(text) : std::string();
  if (text != nullptr) MagickRelinquishMemory(text);
  if (report && static_cast<int>(severity) >= kErrorFloor) {
    throw MagickError(std::move(message), static_cast<int>(severity));
  }
}

// A failed read of the checked file at `path`, with the system's reason for `error`.
MagickError read_failure(const std::string& path, int error) {
  return MagickError("unable to read image '" + path + "': " + std::strerror(error),
                     static_cast<int>(FileOpenError));
}

}  // namespace

void check(MagickWand* wand) { check_object(wand, MagickGetException, MagickClearException, true); }

void check(PixelWand* wand) { check_object(wand, PixelGetException, PixelClearException, true); }

void check(PixelIterator* iterator) {
  check_object(iterator, PixelGetIteratorException, PixelClearIteratorException, true);
}

void discard_exception(MagickWand* wand) {
  check_object(wand, MagickGetException, MagickClearException, false);
}

// Walks the bytes once: the lead byte sets the sequence length, then the continuation bytes, the
// smallest allowed code and the Unicode range are checked. Valid sequences are copied as they are.
std::string decode_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    // The smallest code that needs this many bytes. The pair C0 AF decodes to 0x2F, below 0x80,
    // and is refused as an overlong form.
    std::uint32_t min = 0;
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, min = 0x10000;
    }
    // The length test comes before any continuation byte is read, so a sequence cut off at the end
    // never reads past the input.
    bool valid = length != 0 && i + length <= bytes.size();
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    std::uint32_t code = valid ? lead & (0x7F >> length) : 0;
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    valid = valid && code >= min && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out.append(kReplacement);
      // Only one byte is skipped, so a good character after a broken sequence survives: E2 82 41
      // becomes two replacement characters and "A".
      ++i;
    }
  }
  return out;
}

MagickWand* new_registered_wand() {
  start();
  MagickWand* wand = NewMagickWand();
  if (wand == nullptr) throw MagickError("NewMagickWand failed");
  // From here the registry owns the wand. Without a release it lives until shutdown.
  register_wand(wand);
  return wand;
}

void register_wand(MagickWand* wand) {
  registry::add(wand, [](void* handle) { DestroyMagickWand(static_cast<MagickWand*>(handle)); });
}

ReleaseGuard::~ReleaseGuard() {
  if (handle_ != nullptr) registry::release(handle_);
}

std::string take_string(char* text) {
  if (text == nullptr) return {};
  std::string out(text);
  MagickRelinquishMemory(text);
  return out;
}

bool is_raster_format(std::string_view name) {
  const std::span<const std::string_view> formats = read_formats();
  return std::find(formats.begin(), formats.end(), name) != formats.end();
}

SourceFile::SourceFile(const std::string& path) : path_(path) {
  auto fail = [&](const char* reason) {
    throw MagickError("unable to open image '" + path + "': " + reason,
                      static_cast<int>(FileOpenError));
  };
  auto refuse_unless_regular = [&](const struct stat& status) {
    if (!S_ISREG(status.st_mode)) {
      fail(S_ISDIR(status.st_mode) ? "Is a directory" : "not a regular file");
    }
  };
  // Looked at by name first, so that nothing but a regular file is ever opened: opening a
  // device can act on it, and opening a FIFO releases a writer waiting at its other end.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) fail(std::strerror(errno));
  refuse_unless_regular(status);
  // O_NONBLOCK: should the name have become a FIFO since, its open still returns at once; a
  // regular file ignores the flag.
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail(std::strerror(errno));
  const int error = fstat(fd_, &status) == 0 ? 0 : errno;
  if (error != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    if (error != 0) fail(std::strerror(error));
    refuse_unless_regular(status);
  }
}

SourceFile::~SourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t SourceFile::read_start(void* out, std::size_t size) const {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw read_failure(path_, errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::uint64_t SourceFile::size() const {
  struct stat status {};
  if (fstat(fd_, &status) != 0) throw read_failure(path_, errno);
  return static_cast<std::uint64_t>(status.st_size);
}

void require_within_limits(std::int64_t width, std::int64_t height, std::uint64_t frames,
                           const std::string& path) {
  if (width < 0 || height < 0 ||
      static_cast<MagickSizeType>(width) > MagickGetResourceLimit(WidthResource) ||
      static_cast<MagickSizeType>(height) > MagickGetResourceLimit(HeightResource)) {
    throw MagickError("width or height exceeds limit '" + path + "'",
                      static_cast<int>(ResourceLimitError));
  }
  // Within the width and height limits (below 2^31 each) the area fits 62 bits; the frame count
  // is compared by division so that no product can wrap.
  const auto area = static_cast<MagickSizeType>(width) * static_cast<MagickSizeType>(height);
  const MagickSizeType limit = MagickGetResourceLimit(AreaResource);
  if (area > limit || (area != 0 && frames > limit / area)) {
    throw MagickError("image area exceeds limit '" + path + "'",
                      static_cast<int>(ResourceLimitError));
  }
}

namespace {

// More than any signature the library tells formats by needs; the same count the library's own
// detection reads.
constexpr std::size_t kSignatureBytes = 8192;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The format of content that begins with `bytes`, as the library's own detection decides it:
// the signature, else the file name's extension when the library knows a format of that name.
// Decided here because the library, handed a stream, would first copy all of it to a temporary
// file to look at its first bytes.
std::string content_format(const unsigned char* bytes, std::size_t size, const std::string& name) {
  if (size > 0) {
    ExceptionInfo* exception = AcquireExceptionInfo();
    const MagicInfo* magic = GetMagicInfo(bytes, size, exception);
    const char* found = magic != nullptr ? GetMagicName(magic) : nullptr;
    std::string format = found != nullptr ? found : "";
    DestroyExceptionInfo(exception);
    if (!format.empty()) return format;
  }
  std::string extension = std::filesystem::path(name).extension().string();
  extension = extension.size() > 1 ? upper(extension.substr(1)) : std::string();
  const bool plain =
      !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
      });
  if (plain) {
    ExceptionInfo* exception = AcquireExceptionInfo();
    const MagickInfo* info = GetMagickInfo(extension.c_str(), exception);
    DestroyExceptionInfo(exception);
    if (info != nullptr) return extension;
  }
  throw MagickError("no decode delegate for this image format `" + extension + "' '" + name + "'",
                    static_cast<int>(MissingDelegateError));
}

// A stream over the checked file, on a descriptor of its own that shares the open file: the
// library reads the very file that was checked. Closed with the scope.
class CheckedStream {
 public:
  CheckedStream(const SourceFile& source, const std::string& path) {
    const int copy = ::fcntl(source.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) file_ = ::fdopen(copy, "rb");
    if (file_ == nullptr) {
      const int error = errno;
      if (copy >= 0) ::close(copy);
      throw read_failure(path, error);
    }
    // The shared offset starts where the library expects the file to: at its beginning.
    std::rewind(file_);
  }
  ~CheckedStream() { std::fclose(file_); }
  CheckedStream(const CheckedStream&) = delete;
  CheckedStream& operator=(const CheckedStream&) = delete;
  FILE* get() const { return file_; }

 private:
  FILE* file_ = nullptr;
};

// The name under which the library reads the stream of the file `name`: its own file name, in a
// folder that cannot exist (/dev/null is no folder). The library looks at the name it is given
// even when it is handed a stream, and opens a named pipe there by its name; under this name it
// finds nothing, whatever someone renames in the source folder meanwhile. The extension stays for
// the coders that look at it.
std::string stream_name(const std::string& name) {
  return "/dev/null/" + std::filesystem::path(name).filename().string();
}

// The library's message `text` with the stand-in name put back to the file's own `name`.
std::string own_name(std::string text, const std::string& stand_in, const std::string& name) {
  if (stand_in.empty()) return text;
  for (std::size_t at = text.find(stand_in); at != std::string::npos;
       at = text.find(stand_in, at + name.size())) {
    text.replace(at, stand_in.size(), name);
  }
  return text;
}

// The path made absolute, so that no file name is taken for a coder prefix, an option or an
// indirect read; the path itself when that fails.
std::string absolute_name(const std::string& path) {
  std::error_code ignored;
  const std::string absolute = std::filesystem::absolute(path, ignored).string();
  return absolute.empty() ? path : absolute;
}

// The library's read of the checked file `source`, known to it by the absolute `name` (for its
// messages and for the coders that look at the name); errors name `path`. WebP content comes to
// the library as the bounded bytes of webp_data(), after its canvas and frames have passed the
// limits; the library's own WebP coder would allocate the file's whole length. Everything else
// is read from a stream on the checked descriptor under stream_name(), its format decided
// beforehand so that the library takes the stream as it is.
void read_checked(MagickWand* wand, const SourceFile& source, const std::string& name,
                  const std::string& path, bool ping) {
  std::array<unsigned char, kSignatureBytes> start{};
  const std::size_t count = source.read_start(start.data(), start.size());
  // The wand's own file name is what it writes under later; the read's name is put back.
  const std::string previous = take_string(MagickGetFilename(wand));
  std::string stand_in;
  MagickBooleanType ok = MagickFalse;
  if (is_webp(start.data(), count)) {
    const std::optional<std::vector<std::uint8_t>> data = webp_data(source, path);
    if (!data) throw MagickError(std::string(kReadFailedText));
    check_webp_canvas(*data, path);
    MagickSetFilename(wand, ("WEBP:" + name).c_str());
    ok = ping ? MagickPingImageBlob(wand, data->data(), data->size())
              : MagickReadImageBlob(wand, data->data(), data->size());
  } else {
    const std::string format = content_format(start.data(), count, name);
    const CheckedStream stream(source, path);
    stand_in = stream_name(name);
    MagickSetFilename(wand, (format + ":" + stand_in).c_str());
    ok = ping ? MagickPingImageFile(wand, stream.get()) : MagickReadImageFile(wand, stream.get());
  }
  MagickSetFilename(wand, previous.c_str());
  if (ok == MagickFalse) {
    try {
      check(wand);
    } catch (const MagickError& error) {
      throw MagickError(own_name(error.what(), stand_in, name), error.severity());
    }
    throw MagickError(std::string(kReadFailedText));
  }
  // The images carry the file's own name, not the stand-in the stream was read under.
  if (!stand_in.empty()) {
    for (MagickResetIterator(wand); MagickNextImage(wand) != MagickFalse;) {
      MagickSetImageFilename(wand, name.c_str());
    }
  }
  // A read that produced images stands; a warning or a report the library left behind must not
  // fail a later, unrelated operation on this image.
  discard_exception(wand);
  MagickSetFirstIterator(wand);
  const std::string format = take_string(MagickGetImageFormat(wand));
  if (!is_raster_format(format)) {
    throw MagickError("'" + path + "' holds " + (format.empty() ? "unknown" : format) +
                          " content, which is not a raster image",
                      static_cast<int>(PolicyError));
  }
}

}  // namespace

bool holds_rgb(MagickWand* wand) {
  switch (MagickGetImageColorspace(wand)) {
    case UndefinedColorspace:
    case sRGBColorspace:
    case GRAYColorspace:
    case Rec601LumaColorspace:
    case Rec709LumaColorspace:
    case TransparentColorspace:
      return true;
    default:
      return false;
  }
}

void read_into(MagickWand* wand, const std::string& path, bool ping) {
  require_policy();
  const std::string name = absolute_name(path);
  // Checked on the descriptor, which the library then reads: the library's own open of the name
  // blocks on a FIFO and reads a device without end.
  const SourceFile source(name);
  read_checked(wand, source, name, path, ping);
}

ImageInfo read_header(const std::string& path) {
  require_policy();
  const std::string name = absolute_name(path);
  const SourceFile source(name);
  if (const auto webp = webp_size(source, path)) {
    return {webp->width, webp->height, "WEBP"};
  }
  MagickWand* wand = new_registered_wand();
  ReleaseGuard guard(wand);
  read_checked(wand, source, name, path, true);
  return {static_cast<std::int64_t>(MagickGetImageWidth(wand)),
          static_cast<std::int64_t>(MagickGetImageHeight(wand)),
          take_string(MagickGetImageFormat(wand))};
}

}  // namespace magick::detail
