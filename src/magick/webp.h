// WebP content read with libwebp, the library behind ImageMagick's own WebP coder, where that
// coder does more than asked: its header read decodes every pixel, and it cannot decode at a
// reduced size. Not part of the layer's public interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "magick/check.h"
#include "magick/loader.h"

namespace magick::detail {

// Width and height in pixels, as a header gives them.
struct HeaderSize {
  std::int64_t width = 0, height = 0;
};

// Reads the first bytes of the checked file `source` (at its start, without moving its offset)
// and, when they begin a WebP file ("RIFF" and "WEBP" at the places a WebP file has them), gives
// the picture's size from its header; no pixel is decoded. Nothing when the bytes are not WebP.
// Throws MagickError naming `path` when the header is damaged or cut short, when the size lies
// beyond the library's width or height limit, or when the file cannot be read.
std::optional<HeaderSize> webp_size(const SourceFile& source, const std::string& path);

// Decodes the still WebP picture of the file `path` scaled while decoding to width x height, as
// 8-bit RGBA. Nothing when the file is not still WebP content of the size `full` (animations,
// and a file changed since its header was read, are left to the library). Throws MagickError
// when the file cannot be opened or read (SourceFile's rules), or its data is damaged.
std::optional<Rgba> webp_fitted(const std::string& path, HeaderSize full, std::int64_t width,
                                std::int64_t height);

}  // namespace magick::detail
