// The layout's pixel sizes on screens of other resolutions, without a display.
#include <gtest/gtest.h>

#include <limits>

#include "ui/scaling.h"

namespace {

TEST(LayoutScale, FollowsTkScalingInQuarterSteps) {
  struct Case {
    const char* screen;
    double pixels_per_point;
    double scale;
  };
  // Tk's scaling as X servers report it: from the screen's size in pixels and millimetres, so
  // a little off the round figure.
  const Case cases[] = {
      {"96 dpi, 1920 x 1080", 1.3333333333333333, 1.0},
      {"96 dpi, 1366 x 768", 1.3348876577408433, 1.0},
      {"no size known (100 dpi)", 1.3879781420765025, 1.0},
      {"120 dpi", 1.6674548250672816, 1.25},
      {"144 dpi, 1920 x 1080", 1.99803343166175, 1.5},
      {"144 dpi, 1366 x 768", 1.9995620101429228, 1.5},
      {"192 dpi, 1366 x 768", 2.6624002455494167, 2.0},
      {"192 dpi, 1920 x 1080", 2.6666666666666665, 2.0},
      {"288 dpi", 4.0, 3.0},
      {"72 dpi", 1.0, 0.75},
      {"a tiny scaling", 0.01, 0.25},
      {"zero", 0.0, 1.0},
      {"negative", -2.0, 1.0},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::layout_scale(c.pixels_per_point), c.scale) << c.screen;
  }
}

TEST(LayoutScale, PixelsRoundToWholeScreenPixels) {
  const ui::Pixels same(1.0), half_again(1.5), twice(2.0);
  for (int pixels : {0, 1, 4, 5, 20, 110, 600}) {
    EXPECT_EQ(same(pixels), pixels);
    EXPECT_EQ(twice(pixels), 2 * pixels);
  }
  // Halves round away from zero.
  EXPECT_EQ(half_again(5), 8);
  EXPECT_EQ(half_again(15), 23);
  EXPECT_EQ(half_again(110), 165);
}

}  // namespace
