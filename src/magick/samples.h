// Bulk reading of pixel samples, in the 8-bit form that Color's channel readers give.
#pragma once

#include <wand/MagickWand.h>

#include <cstdint>
#include <vector>

#include "magick/wand_image.h"

namespace magick {

// The 8-bit red, green and blue of one pixel, as Color::red_int8(), green_int8() and
// blue_int8() give them for that pixel. Copyable and movable.
struct Rgb8 {
  int red = 0, green = 0, blue = 0;
  bool operator==(const Rgb8&) const = default;
};

// A channel value as the library stores it, in 8 bits by exactly the arithmetic behind Color:
// the library's fraction QuantumScale * value (PixelGetRed and its twins), times 255.0, cut
// toward zero and kept in 0..255.
int quantum_to_int8(MagickRealType value);

// The pixels of the current image at every interval-th column and row, starting at (0, 0),
// columns outer and rows inner: (0, 0), (0, interval), ..., (interval, 0), (interval, interval),
// ... Each sample equals what the single pixel read of WandImage::pixel() followed by the
// channel readers of Color gives, but the samples come from one pixel export per sampled row
// instead of one pixel iterator per sample. Throws std::invalid_argument for an interval below
// 1 and MagickError when the library cannot hand out the pixels.
std::vector<Rgb8> sample_grid(const WandImage& image, std::int64_t interval);

}  // namespace magick
