#include "magick/webp.h"

#include <wand/MagickWand.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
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

// Where each pixel of a source axis of `source` pixels lands on an axis of `shown` <= `source`
// pixels: the first shown pixel its span overlaps and by how much it overlaps that one and the
// next, in units where a shown pixel is `source` long and a source pixel `shown` long. Exact
// integers, so that every shown pixel receives the weights of precisely its area.
struct Span {
  std::int64_t first = 0;
  std::uint32_t weight_first = 0, weight_next = 0;
};

std::vector<Span> spans(std::int64_t source, std::int64_t shown) {
  std::vector<Span> out(static_cast<std::size_t>(source));
  for (std::int64_t j = 0; j < source; ++j) {
    const std::int64_t begin = j * shown, end = begin + shown;
    const std::int64_t first = begin / source, boundary = (first + 1) * source;
    Span& span = out[static_cast<std::size_t>(j)];
    span.first = first;
    span.weight_first = static_cast<std::uint32_t>(std::min(end, boundary) - begin);
    span.weight_next = static_cast<std::uint32_t>(std::max<std::int64_t>(end - boundary, 0));
  }
  return out;
}

// Shrinks premultiplied RGBA pixels of full.width x full.height into `out` (its width x height)
// by the average over each shown pixel's area, and gives the result straight alpha again.
// Averaged premultiplied, a colour counts as much as it is opaque: the colour stored under a
// fully transparent pixel adds nothing, so it cannot tint the edge it borders.
void shrink_premultiplied(const std::uint8_t* pixels, HeaderSize full, Rgba& out) {
  const std::vector<Span> columns = spans(full.width, out.width);
  const std::vector<Span> rows = spans(full.height, out.height);
  const auto row_size = static_cast<std::size_t>(out.width * 4);
  // One source row shrunk across, and the sums of the shown row under way and the one after it.
  std::vector<std::uint32_t> across(row_size);
  std::vector<std::uint64_t> sums(2 * row_size);
  const auto area = static_cast<std::uint64_t>(full.width * full.height);
  std::int64_t current = 0;
  auto emit = [&] {
    std::uint8_t* dest = out.pixels.data() + static_cast<std::size_t>(current) * row_size;
    for (std::size_t i = 0; i < row_size; i += 4) {
      const std::uint64_t alpha = sums[i + 3];
      dest[i + 3] = static_cast<std::uint8_t>((alpha + area / 2) / area);
      // Straight colour from the sums themselves, rounded once: the premultiplied average
      // rounded first would make a faint pixel's colour coarse. No alpha at all, no colour.
      for (std::size_t c = 0; c < 3; ++c) {
        dest[i + c] = alpha == 0 ? 0
                                 : static_cast<std::uint8_t>(std::min<std::uint64_t>(
                                       255, (sums[i + c] * 255 + alpha / 2) / alpha));
      }
    }
    std::copy(sums.begin() + static_cast<std::ptrdiff_t>(row_size), sums.end(), sums.begin());
    std::fill(sums.begin() + static_cast<std::ptrdiff_t>(row_size), sums.end(), 0);
    ++current;
  };
  for (std::int64_t y = 0; y < full.height; ++y) {
    std::fill(across.begin(), across.end(), 0);
    const std::uint8_t* source = pixels + static_cast<std::size_t>(y * full.width * 4);
    for (std::int64_t x = 0; x < full.width; ++x, source += 4) {
      const Span& span = columns[static_cast<std::size_t>(x)];
      std::uint32_t* first = &across[static_cast<std::size_t>(span.first * 4)];
      for (int c = 0; c < 4; ++c) first[c] += source[c] * span.weight_first;
      if (span.weight_next != 0) {
        for (int c = 0; c < 4; ++c) first[4 + c] += source[c] * span.weight_next;
      }
    }
    const Span& span = rows[static_cast<std::size_t>(y)];
    while (current < span.first) emit();
    for (std::size_t i = 0; i < row_size; ++i) {
      sums[i] += std::uint64_t{across[i]} * span.weight_first;
      sums[row_size + i] += std::uint64_t{across[i]} * span.weight_next;
    }
  }
  while (current < out.height) emit();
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
  // libwebp scales a lossy picture's colour and its alpha apart, each unweighted, so that the
  // colour under transparent pixels would bleed into the visible edge. A lossy picture with
  // alpha is therefore decoded whole, premultiplied, and shrunk here; its lossless peer is
  // shrunk premultiplied by libwebp itself. The whole decode stays within the library's area
  // limit, which check_webp_canvas() has held the picture to.
  constexpr int kLossless = 2;  // WebPBitstreamFeatures::format: 1 lossy, 2 lossless
  const bool shrink_here = config.input.has_alpha != 0 && config.input.format != kLossless;
  if (width > full.width || height > full.height) return std::nullopt;  // only ever shrinks
  Rgba out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width * height * 4));
  std::vector<std::uint8_t> whole;
  if (shrink_here) whole.resize(static_cast<std::size_t>(full.width * full.height * 4));
  // Where the preview is at most half the picture's size, the deblocking filter and the smooth
  // chroma upsampling, the dearest steps after the decode itself, change nothing that survives
  // the shrink; a picture that is shrunk less keeps them.
  if (full.width >= 2 * width && full.height >= 2 * height) {
    config.options.bypass_filtering = 1;
    config.options.no_fancy_upsampling = 1;
  }
  config.options.use_threads = 1;
  config.output.is_external_memory = 1;
  if (shrink_here) {
    // The smooth chroma upsampling takes each pixel's colour partly from its neighbours', the
    // hidden ones too, and would tint the edge before any shrink; the shrink hides the coarser
    // chroma that is left.
    config.options.no_fancy_upsampling = 1;
    config.output.colorspace = MODE_rgbA;
    config.output.u.RGBA.rgba = whole.data();
    config.output.u.RGBA.stride = static_cast<int>(full.width * 4);
    config.output.u.RGBA.size = whole.size();
  } else {
    config.options.use_scaling = 1;
    config.options.scaled_width = static_cast<int>(width);
    config.options.scaled_height = static_cast<int>(height);
    config.output.colorspace = MODE_RGBA;
    config.output.u.RGBA.rgba = out.pixels.data();
    config.output.u.RGBA.stride = static_cast<int>(width * 4);
    config.output.u.RGBA.size = out.pixels.size();
  }
  const VP8StatusCode decoded = WebPDecode(data.data(), data.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) throw damaged_data(path);
  if (shrink_here) shrink_premultiplied(whole.data(), full, out);
  return out;
}

}  // namespace magick::detail
