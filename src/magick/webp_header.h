// The size of WebP content from the first bytes of its file. ImageMagick's WebP coder decodes
// the whole picture even when only the header is asked for, so the scan reads WebP headers with
// libwebp, the library behind that coder. Not part of the layer's public interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace magick::detail {

// Width and height in pixels, as a header gives them.
struct HeaderSize {
  std::int64_t width = 0, height = 0;
};

// Reads the first bytes of the open file `descriptor` (at its start, without moving its offset)
// and, when they begin a WebP file ("RIFF" and "WEBP" at the places a WebP file has them), gives
// the picture's size from its header; no pixel is decoded. Nothing when the bytes are not WebP.
// Throws MagickError naming `path` when the header is damaged or cut short, when the size lies
// beyond the library's width or height limit, or when the file cannot be read.
std::optional<HeaderSize> webp_size(int descriptor, const std::string& path);

}  // namespace magick::detail
