#include "magick/samples.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "magick/check.h"
#include "magick/error.h"

namespace magick {

int quantum_to_int8(MagickRealType value) {
  // The same two steps, in the same types, as PixelGetRed (a double fraction of the stored
  // value) and Color's conversion of that fraction, so that the results agree bit for bit.
  const double fraction = static_cast<double>(QuantumScale * value);
  const double scaled = std::trunc(255.0 * fraction);
  if (!(scaled > 0.0)) return 0;
  return static_cast<int>(scaled < 255.0 ? scaled : 255.0);
}

std::vector<Rgb8> sample_grid(const WandImage& image, std::int64_t interval) {
  if (interval < 1) {
    throw std::invalid_argument("sample interval must be at least 1, not " +
                                std::to_string(interval));
  }
  MagickWand* handle = image.handle();
  if (handle == nullptr) throw MagickError("the image has been released");
  const std::int64_t width = image.width();
  const std::int64_t height = image.height();
  const std::int64_t columns = (width + interval - 1) / interval;
  const std::int64_t rows = (height + interval - 1) / interval;

  // Rows are exported whole, as the library stores them (no scaling to 8 bits on the way, which
  // would round instead of cutting), and the samples are placed straight into column order.
  std::vector<Rgb8> samples(static_cast<std::size_t>(columns * rows));
  std::vector<Quantum> row(static_cast<std::size_t>(width) * 3);
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::int64_t y = r * interval;
    if (MagickExportImagePixels(handle, 0, static_cast<ssize_t>(y), static_cast<std::size_t>(width),
                                1, "RGB", QuantumPixel, row.data()) == MagickFalse) {
      detail::check(handle);
      throw MagickError("row " + std::to_string(y) + " could not be read");
    }
    for (std::int64_t c = 0; c < columns; ++c) {
      const Quantum* pixel = &row[static_cast<std::size_t>(c * interval * 3)];
      samples[static_cast<std::size_t>(c * rows + r)] = {
          quantum_to_int8(static_cast<MagickRealType>(pixel[0])),
          quantum_to_int8(static_cast<MagickRealType>(pixel[1])),
          quantum_to_int8(static_cast<MagickRealType>(pixel[2]))};
    }
  }
  return samples;
}

}  // namespace magick
