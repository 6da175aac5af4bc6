#include "magick/webp.h"

#include <wand/MagickWand.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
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

// The RIFF header: "RIFF", the length of what follows it, "WEBP".
constexpr std::size_t kRiffHeaderBytes = 12;

// Room for what a WebP file may hold beside its pictures (ICC profile, EXIF and XMP metadata).
constexpr std::uint64_t kMetadataBytes = std::uint64_t{64} << 20;

// The longest WebP file that a picture within the library's area limit can take: 8 bytes a
// pixel, what the library itself holds for a pixel once decoded (no encoding of WebP stores a
// pixel in more), plus the metadata's room. A longer file can only be built to hurt.
std::uint64_t longest_webp() {
  return 8 * static_cast<std::uint64_t>(MagickGetResourceLimit(AreaResource)) + kMetadataBytes;
}

MagickError damaged_data(const std::string& path) {
  return MagickError("'" + path + "' holds damaged WebP data", static_cast<int>(CorruptImageError));
}

}  // namespace

bool is_webp(const std::uint8_t* bytes, std::size_t size) {
  return size >= kRiffHeaderBytes && std::memcmp(bytes, "RIFF", 4) == 0 &&
         std::memcmp(bytes + 8, "WEBP", 4) == 0;
}

std::optional<std::vector<std::uint8_t>> webp_data(const SourceFile& source,
                                                   const std::string& path) {
  std::array<std::uint8_t, kRiffHeaderBytes> header{};
  if (!is_webp(header.data(), source.read_start(header.data(), header.size()))) {
    return std::nullopt;
  }
  const std::uint64_t length =
      8 + (std::uint64_t{header[4]} | std::uint64_t{header[5]} << 8 |
           std::uint64_t{header[6]} << 16 | std::uint64_t{header[7]} << 24);
  if (length > longest_webp()) {
    throw MagickError("WebP data length exceeds limit '" + path + "'",
                      static_cast<int>(ResourceLimitError));
  }
  // A file that stops before the picture's end is refused before anything is allocated by the
  // length. Bytes after the picture are never read: libwebp ignores them, and the library's own
  // writer of animations leaves a second copy there.
  if (source.size() < length) throw damaged_data(path);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
  if (source.read_start(data.data(), data.size()) != data.size()) throw damaged_data(path);
  return data;
}

void check_webp_canvas(const std::vector<std::uint8_t>& data, const std::string& path) {
  const WebPData whole{data.data(), data.size()};
  WebPDemuxer* demuxer = WebPDemux(&whole);
  if (demuxer == nullptr) throw damaged_data(path);
  const std::int64_t width = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH);
  const std::int64_t height = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT);
  const std::uint64_t frames = WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT);
  WebPDemuxDelete(demuxer);
  require_within_limits(width, height, std::max<std::uint64_t>(frames, 1), path);
}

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
  // The library's reads refuse a size beyond its limits; so does this one, before any decoding.
  const HeaderSize header{features.width, features.height};
  require_within_limits(header.width, header.height, 1, path);
  return header;
}

std::optional<Rgba> webp_fitted(const std::string& path, HeaderSize full, std::int64_t width,
                                std::int64_t height) {
  require_policy();
  const SourceFile source(path);
  const std::optional<std::vector<std::uint8_t>> read = webp_data(source, path);
  if (!read) return std::nullopt;
  const std::vector<std::uint8_t>& data = *read;
  check_webp_canvas(data, path);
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
