#include "magick/webp.h"

#include <sys/stat.h>
#include <wand/MagickWand.h>
#include <webp/decode.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "magick/check.h"
#include "magick/error.h"
#include "magick/library.h"

namespace magick::detail {
namespace {

// More than any WebP header needs: the RIFF header, an extended-format chunk and the first
// bytes of the picture's own chunk. libwebp reads what it needs and stops.
constexpr std::size_t kHeaderBytes = 4096;

// The signature by which the library, too, tells WebP content.
bool is_webp(const std::uint8_t* bytes, std::size_t size) {
  return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0;
}

}  // namespace

std::optional<HeaderSize> webp_size(const SourceFile& source, const std::string& path) {
  std::array<std::uint8_t, kHeaderBytes> bytes{};
  const std::size_t size = source.read_start(bytes.data(), bytes.size());
  if (!is_webp(bytes.data(), size)) return std::nullopt;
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

std::optional<Rgba> webp_fitted(const std::string& path, HeaderSize full, std::int64_t width,
                                std::int64_t height) {
  require_policy();
  const SourceFile source(path);
  struct stat status {};
  if (fstat(source.descriptor(), &status) != 0) {
    throw MagickError("unable to read image '" + path + "': " + std::strerror(errno),
                      static_cast<int>(FileOpenError));
  }
  std::vector<std::uint8_t> data(static_cast<std::size_t>(status.st_size));
  data.resize(source.read_start(data.data(), data.size()));
  if (!is_webp(data.data(), data.size())) return std::nullopt;
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) throw MagickError("libwebp could not be started");
  if (WebPGetFeatures(data.data(), data.size(), &config.input) != VP8_STATUS_OK ||
      config.input.has_animation != 0 || config.input.width != full.width ||
      config.input.height != full.height) {
    return std::nullopt;
  }
  Rgba out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width * height * 4));
  // Where the preview is at most half the picture's size, the deblocking filter and the smooth
  // chroma upsampling, the dearest steps after the decode itself, change nothing that survives
  // the shrink; a picture that is shrunk less keeps them.
  if (full.width >= 2 * width && full.height >= 2 * height) {
    config.options.bypass_filtering = 1;
    config.options.no_fancy_upsampling = 1;
  }
  config.options.use_threads = 1;
  config.options.use_scaling = 1;
  config.options.scaled_width = static_cast<int>(width);
  config.options.scaled_height = static_cast<int>(height);
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(width * 4);
  config.output.u.RGBA.size = out.pixels.size();
  const VP8StatusCode decoded = WebPDecode(data.data(), data.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) {
    throw MagickError("'" + path + "' holds damaged WebP data",
                      static_cast<int>(CorruptImageError));
  }
  return out;
}

}  // namespace magick::detail
