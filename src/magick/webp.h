// WebP content read with libwebp, the library behind ImageMagick's own WebP coder, where that
// coder does more than asked: its header read decodes every pixel, and it cannot decode at a
// reduced size. Not part of the layer's public interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "magick/check.h"
#include "magick/loader.h"

namespace magick::detail {

// Width and height in pixels, as a header gives them.
struct HeaderSize {
  std::int64_t width = 0, height = 0;
};

// Whether `bytes` begin a WebP file: "RIFF" and "WEBP" at the places a WebP file has them, the
// signature by which the library, too, tells WebP content.
bool is_webp(const std::uint8_t* bytes, std::size_t size);

// The whole WebP file of the checked `source`, read up to the length its RIFF header gives and
// never further (what follows is not the picture's): nothing when the file does not begin as a
// WebP file. Throws MagickError naming `path` when the file is shorter than its header says, when
// that length lies beyond what a picture within the library's area limit can take, or when the
// file cannot be read. So no read allocates by the file's size alone.
std::optional<std::vector<std::uint8_t>> webp_data(const SourceFile& source,
                                                   const std::string& path);

// Refuses a whole WebP file (webp_data()) whose canvas, times its number of frames, lies beyond
// the library's limits (require_within_limits), from its chunks alone, before any decoding: the
// library makes every frame of an animation a picture of the canvas's size, and its encoder ends
// the process on such a canvas. Throws MagickError naming `path` when the chunks are damaged.
void check_webp_canvas(const std::vector<std::uint8_t>& data, const std::string& path);

// Reads the first bytes of the checked file `source` (at its start, without moving its offset)
// and, when they begin a WebP file ("RIFF" and "WEBP" at the places a WebP file has them), gives
// the picture's size from its header; no pixel is decoded. Nothing when the bytes are not WebP.
// Throws MagickError naming `path` when the header is damaged or cut short, when the size lies
// beyond the library's width, height or area limit, or when the file cannot be read.
std::optional<HeaderSize> webp_size(const SourceFile& source, const std::string& path);

// Decodes the still WebP picture of the file `path` scaled while decoding to width x height, as
// 8-bit RGBA. Nothing when the file is not still WebP content of the size `full` (animations,
// and a file changed since its header was read, are left to the library). Throws MagickError
// when the file cannot be opened or read (SourceFile's and webp_data()'s rules), when its size
// lies beyond the library's limits, or when its data is damaged.
std::optional<Rgba> webp_fitted(const std::string& path, HeaderSize full, std::int64_t width,
                                std::int64_t height);

}  // namespace magick::detail
