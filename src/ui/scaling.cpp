/*
 * Derives a quarter-step factor from Tk's scaling once per Pixels, then multiplies layout sizes by
 * it.
 */
#include "ui/scaling.h"

#include <algorithm>
#include <cmath>

namespace ui {

double layout_scale(double pixels_per_point) {
  // The negated test also catches NaN.
  if (!(pixels_per_point > 0)) return 1.0;
  const double steps = std::round(pixels_per_point / kLayoutPixelsPerPoint * 4.0);
  return std::max(steps, 1.0) / 4.0;
}

Pixels::Pixels(tk::Interp& interp)
    : scale_(layout_scale(interp.call({"tk", "scaling"}).as_double())) {}

// Halves round away from zero: 5 at scale 1.5 gives 8.
int Pixels::operator()(int pixels) const { return static_cast<int>(std::lround(pixels * scale_)); }

tk::Obj Pixels::pair(int before, int after) const {
  return tk::Obj::list({(*this)(before), (*this)(after)});
}

}  // namespace ui
