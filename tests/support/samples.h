// Image samples read the plain, slow way, as the reference that the bulk reading is held to.
#pragma once

#include <vector>

#include "magick/samples.h"
#include "magick/wand_image.h"

namespace support {

// The samples of magick::sample_grid() read one by one: a pixel iterator per sample and a pixel
// wand per channel, in the same order (columns outer, rows inner).
std::vector<magick::Rgb8> read_each_pixel(const magick::WandImage& copy, int interval);

}  // namespace support
