#pragma once
// The layout's sizes in pixels on screens of any resolution: the window was laid out on a
// 96-dpi screen, where Tk draws one point as 96/72 pixels; on a denser screen its fonts grow by
// themselves, and its paddings, places and widths have to grow with them.

#include "tk/interp.h"
#include "tk/obj.h"

namespace ui {

// Tk's scaling (pixels per point) on the 96-dpi screen that the layout's pixel sizes are for.
inline constexpr double kLayoutPixelsPerPoint = 96.0 / 72.0;

// How many screen pixels one pixel of the layout takes at Tk's scaling `pixels_per_point`: the
// ratio to the layout's own scaling, in the quarter steps that desktops scale by (1, 1.25, 1.5,
// 2, ...). So a screen a few dpi off 96, as X servers report one when they know no size (100
// dpi), and one whose size in millimetres is rounded, keep the layout pixel for pixel. A
// scaling that is not above 0 counts as the layout's own.
double layout_scale(double pixels_per_point);

// The layout's pixel sizes on one screen. Copyable.
class Pixels {
 public:
  // For Tk's scaling in `interp` now.
  explicit Pixels(tk::Interp& interp);
  // For a layout scale as layout_scale() gives it.
  explicit Pixels(double scale) : scale_(scale) {}

  // `pixels` of the layout in screen pixels, to the nearest whole pixel.
  int operator()(int pixels) const;
  // A padding of `before` and `after` layout pixels, as the packer takes it.
  tk::Obj pair(int before, int after) const;
  double scale() const { return scale_; }

 private:
  double scale_;
};

}  // namespace ui
