/*
 * Reads a grid of pixels through one Color object each, for comparison with the bulk reading.
 */
#include "support/samples.h"

#include <cstdint>

#include "magick/color.h"

namespace support {

std::vector<magick::Rgb8> read_each_pixel(const magick::WandImage& copy, int interval) {
  std::vector<magick::Rgb8> samples;
  // Starts at 0, so 21 columns at interval 10 give 0, 10 and 20. The interval must be positive or
  // the loops never advance.
  for (std::int64_t x = 0; x < copy.width(); x += interval) {
    for (std::int64_t y = 0; y < copy.height(); y += interval) {
      const magick::Color color = copy.pixel(x, y);
      samples.push_back({color.red_int8(), color.green_int8(), color.blue_int8()});
    }
  }
  return samples;
}

}  // namespace support
