#include "magick/webp_header.h"

#include <unistd.h>
#include <wand/MagickWand.h>
#include <webp/decode.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "magick/error.h"

namespace magick::detail {
namespace {

// More than any WebP header needs: the RIFF header, an extended-format chunk and the first
// bytes of the picture's own chunk. libwebp reads what it needs and stops.
constexpr std::size_t kHeaderBytes = 4096;

}  // namespace

std::optional<HeaderSize> webp_size(int descriptor, const std::string& path) {
  std::array<std::uint8_t, kHeaderBytes> bytes{};
  std::size_t size = 0;
  while (size < bytes.size()) {
    const ssize_t n =
        ::pread(descriptor, bytes.data() + size, bytes.size() - size, static_cast<off_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw MagickError("unable to read image '" + path + "': " + std::strerror(errno),
                        static_cast<int>(FileOpenError));
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WEBP", 4) != 0) {
    return std::nullopt;
  }
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(bytes.data(), size, &features) != VP8_STATUS_OK || features.width <= 0 ||
      features.height <= 0) {
    throw MagickError("'" + path + "' has a damaged WebP header",
                      static_cast<int>(CorruptImageError));
  }
  // The library's own header read refuses a size beyond its limits; so does this one.
  const HeaderSize header{features.width, features.height};
  if (static_cast<MagickSizeType>(header.width) > MagickGetResourceLimit(WidthResource) ||
      static_cast<MagickSizeType>(header.height) > MagickGetResourceLimit(HeightResource)) {
    throw MagickError("width or height exceeds limit '" + path + "'",
                      static_cast<int>(ResourceLimitError));
  }
  return header;
}

}  // namespace magick::detail
