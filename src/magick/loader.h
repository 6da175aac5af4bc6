// The image loader behind the table, the preview and the icons: header-only probing, decoding at
// a fitted size and export of 8-bit RGBA.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace magick {

// What the header of an image file says.
struct ImageInfo {
  std::int64_t width = 0, height = 0;
  std::string format;  // detected from the content: "PNG", "JPEG", "WEBP", ...
};

// Reads only the header (the library's ping; libwebp's header parse for WebP content, whose
// ping in the library decodes the pixels); throws MagickError when the file is not a readable
// raster image or its header is damaged.
ImageInfo ping(const std::filesystem::path& filename);

// Decoded pixels: height rows of width RGBA quadruples, 8 bits per channel.
struct Rgba {
  std::int64_t width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

// Decodes the first image shrunk to fit within max_width x max_height keeping its aspect ratio,
// never enlarged (each side at least 1). JPEG and still WebP pictures are decoded at reduced
// size where that suffices.
Rgba load_fitted(const std::filesystem::path& filename, std::int64_t max_width,
                 std::int64_t max_height);
// The same, for a caller that has already read the file's header with ping().
Rgba load_fitted(const std::filesystem::path& filename, const ImageInfo& header,
                 std::int64_t max_width, std::int64_t max_height);

// Decodes the first image at its own size.
Rgba load_full(const std::filesystem::path& filename);

// The size that fits width x height into max_width x max_height keeping the ratio, never larger
// than the image and never below 1 on a side.
std::pair<std::int64_t, std::int64_t> fit_size(std::int64_t width, std::int64_t height,
                                               std::int64_t max_width, std::int64_t max_height);

// The smallest size a JPEG decoder is asked to keep when it decodes at a reduced scale: handed
// to the library as the "jpeg:size" read option, it lets libjpeg's DCT scaling skip pixels
// that a later resize would throw away.
struct SizeHint {
  std::int64_t width = 0, height = 0;
  bool operator==(const SizeHint&) const = default;
};

// The hint for reading an image whose header is `header` when it is then resized to exactly
// width x height: only for JPEG content (by the header, not the name) that the resize shrinks
// on both sides, and only where the decoder can scale by 1/2, 1/4 or 1/8 and still leave at
// least twice the target on each side, so that the resize works from enough pixels for its
// result to stay visually the full decode's. The scale chosen is the smallest such one; the
// hint is that scale's size rounded down, which the library turns into exactly that scale.
// Nothing otherwise: then the full picture is decoded, as without a hint.
std::optional<SizeHint> shrink_read_hint(const ImageInfo& header, std::int64_t width,
                                         std::int64_t height);

}  // namespace magick
