// The extend step: background fill, edge pixel stretching, what each branch returns, and that
// every image the step makes and does not hand back is released.
#include "app/modifiers/extend_operation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "magick/error.h"
#include "magick/library.h"
#include "magick/wand_image.h"
#include "support/image_factory.h"
#include "support/magick_cli.h"
#include "support/temp_dir.h"

namespace {

using ferrowyn::extend_image;
using ferrowyn::ExtendSettings;
using magick::WandImage;
using support::Pixel;
using support::Pixel16;
using support::Pixels16;

constexpr Pixel kRed{200, 10, 10};
constexpr Pixel kBlue{0, 0, 255};
constexpr Pixel kPurple{189, 60, 194};
constexpr Pixel kLeftEdge{10, 120, 30};
constexpr Pixel kRightEdge{240, 220, 0};
constexpr Pixel kTopEdge{90, 90, 250};
constexpr Pixel kBottomEdge{250, 130, 60};

enum class Mode { kStretch, kAutomatic, kTyped };

ExtendSettings settings_for(Mode mode, std::string side, std::int64_t target_width,
                            std::int64_t target_height, std::function<std::string()> typed = {}) {
  ExtendSettings settings;
  settings.side = std::move(side);
  settings.dimension = {target_width, target_height};
  settings.automatic = mode == Mode::kAutomatic;
  settings.use_rgb = mode == Mode::kTyped;
  settings.rgb_input_color = std::move(typed);
  return settings;
}

// The pixel at (x, y) as 8-bit RGBA, read without making any library object of the program.
Pixel rgba_at(const WandImage& image, std::int64_t x, std::int64_t y) {
  unsigned char rgba[4] = {};
  if (MagickExportImagePixels(image.handle(), x, y, 1, 1, "RGBA", CharPixel, rgba) == MagickFalse) {
    throw std::runtime_error("pixel export failed");
  }
  return Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}

class ExtendOperation : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(magick::live_objects(), 0u); }

  WandImage make(std::int64_t w, std::int64_t h,
                 const std::function<Pixel(std::int64_t, std::int64_t)>& fill) {
    const auto path = dir_ / ("image" + std::to_string(++count_) + ".png");
    support::write_image(path, w, h, fill);
    return WandImage::open(path);
  }

  // A 100 x 50 image whose four edges each have their own colour (the corners belong to the
  // left and right columns) and whose inside is a gradient.
  WandImage edged() {
    return make(100, 50, [](std::int64_t x, std::int64_t y) { return edged_pixel(x, y); });
  }

  static Pixel edged_pixel(std::int64_t x, std::int64_t y) {
    if (x == 0) return kLeftEdge;
    if (x == 99) return kRightEdge;
    if (y == 0) return kTopEdge;
    if (y == 49) return kBottomEdge;
    return Pixel{static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 4), 77};
  }

  // An image made by ImageMagick's command line from a picture of photo_pixel(); `to` names the
  // file and `args` what convert does between reading the picture and writing it.
  std::filesystem::path convert_photo(std::int64_t w, std::int64_t h,
                                      const std::vector<std::string>& args, const std::string& to) {
    const auto picture = dir_ / ("picture" + std::to_string(++count_) + ".png");
    support::write_image(picture, w, h, photo_pixel);
    std::vector<std::string> words = {picture.string()};
    words.insert(words.end(), args.begin(), args.end());
    words.push_back((dir_ / to).string());
    support::run_convert(words);
    return dir_ / to;
  }

  // A smooth picture, as photos are at the scale of a few pixels, with no two pixels alike.
  static Pixel photo_pixel(std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(40 + 2 * x), static_cast<std::uint8_t>(200 - 3 * y),
                 static_cast<std::uint8_t>(90 + x + y)};
  }

  support::TempDir dir_;
  int count_ = 0;
};

// The image area of a result, at (left, top), against a reference, channel by channel.
void expect_image_area(const Pixels16& result, std::int64_t left, std::int64_t top,
                       const Pixels16& reference) {
  for (std::int64_t y = 0; y < reference.height; ++y) {
    for (std::int64_t x = 0; x < reference.width; ++x) {
      ASSERT_EQ(result.at(left + x, top + y), reference.at(x, y)) << "at " << x << ", " << y;
    }
  }
}

bool near(const Pixel16& a, const Pixel16& b, int tolerance) {
  auto close = [&](int p, int q) { return std::abs(p - q) <= tolerance; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
}

// Every pixel of the image is opaque: nothing of the transparent canvas is left uncovered.
void expect_all_opaque(const WandImage& image) {
  for (std::int64_t y = 0; y < image.height(); ++y) {
    for (std::int64_t x = 0; x < image.width(); ++x) {
      ASSERT_EQ(rgba_at(image, x, y).a, 255) << "at " << x << ", " << y;
    }
  }
}

TEST_F(ExtendOperation, NothingToGrowReturnsTheImageItself) {
  struct Case {
    Mode mode;
    const char* side;
    std::int64_t target_width, target_height;
  };
  // Both targets 0 (nothing typed), and targets at or below the image's size.
  const Case cases[] = {
      {Mode::kStretch, "width", 0, 0},  {Mode::kStretch, "both", 0, 0},
      {Mode::kAutomatic, "both", 0, 0}, {Mode::kTyped, "height", 0, 0},
      {Mode::kStretch, "both", 50, 20}, {Mode::kAutomatic, "both", 100, 50},
      {Mode::kTyped, "width", 60, 0},   {Mode::kStretch, "height", 0, 50},
      {Mode::kStretch, "width", 0, 80},  // the growing axis is not the side's
  };
  WandImage img = edged();
  for (const Case& c : cases) {
    int typed_calls = 0;
    const auto settings = settings_for(c.mode, c.side, c.target_width, c.target_height, [&] {
      ++typed_calls;
      return std::string("rgb(1, 2, 3)");
    });
    EXPECT_FALSE(extend_image(img, settings).has_value()) << c.side << " " << c.target_width;
    EXPECT_EQ(typed_calls, 0);
    EXPECT_EQ(img.width(), 100);
    EXPECT_EQ(img.height(), 50);
    EXPECT_EQ(magick::live_objects(), 1u);
  }
  EXPECT_EQ(rgba_at(img, 0, 10), kLeftEdge);
}

TEST_F(ExtendOperation, TargetSmallerThanTheImageKeepsThatAxis) {
  const Mode modes[] = {Mode::kStretch, Mode::kTyped};
  for (Mode mode : modes) {
    WandImage img = edged();
    const auto settings = settings_for(mode, "both", 40, 70, [] { return "rgb(0, 0, 255)"; });
    auto result = extend_image(img, settings);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->width(), 100);
    EXPECT_EQ(result->height(), 70);
    // Nothing is cut: the image's own columns are all there.
    EXPECT_EQ(rgba_at(*result, 0, 30), kLeftEdge);
    EXPECT_EQ(rgba_at(*result, 99, 30), kRightEdge);
    EXPECT_EQ(magick::live_objects(), 2u);
  }
}

TEST_F(ExtendOperation, BackgroundFillCentresTheImageWithTheOddColumnRight) {
  WandImage img = make(100, 50, [](std::int64_t, std::int64_t) { return kRed; });
  const auto settings =
      settings_for(Mode::kTyped, "width", 105, 0, [] { return "rgb(0, 0, 255)"; });
  auto result = extend_image(img, settings);
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->width(), 105);
  ASSERT_EQ(result->height(), 50);
  for (std::int64_t y : {0, 25, 49}) {
    for (std::int64_t x = 0; x < 105; ++x) {
      const bool colour = x < 2 || x >= 102;
      EXPECT_EQ(rgba_at(*result, x, y), colour ? kBlue : kRed) << x << ", " << y;
    }
  }
  EXPECT_EQ(img.width(), 100);
  EXPECT_EQ(magick::live_objects(), 2u);
}

TEST_F(ExtendOperation, GrowthOnTheOtherAxisLaysTheImageOverTheColourAtItsOwnSize) {
  // Side "width" with only the height target above the image: the growth test passes on the
  // height, but the canvas keeps the image's size; transparency shows the colour.
  auto fill = [](std::int64_t x, std::int64_t y) {
    return x < 30 && y < 20 ? Pixel{0, 255, 0, 0} : kRed;
  };
  struct Case {
    Mode mode;
    std::int64_t target_width;
    Pixel shown;
  };
  const Case cases[] = {
      {Mode::kTyped, 0, kBlue},
      {Mode::kTyped, 80, kBlue},    // a width target below the image
      {Mode::kAutomatic, 0, kRed},  // the detection still runs: red is the dominant colour
  };
  for (const Case& c : cases) {
    WandImage img = make(100, 50, fill);
    const auto settings =
        settings_for(c.mode, "width", c.target_width, 80, [] { return "rgb(0, 0, 255)"; });
    auto result = extend_image(img, settings);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->width(), 100);
    EXPECT_EQ(result->height(), 50);
    EXPECT_EQ(rgba_at(*result, 5, 5), c.shown);
    EXPECT_EQ(rgba_at(*result, 50, 30), kRed);
    // The image passed in keeps its transparency.
    EXPECT_EQ(rgba_at(img, 5, 5).a, 0);
  }
}

TEST_F(ExtendOperation, BothSwitchesOnUseTheTypedColour) {
  // The image's own dominant colour is red; the canvas shows the typed blue, read once.
  WandImage img = make(40, 40, [](std::int64_t, std::int64_t) { return kRed; });
  int typed_calls = 0;
  auto settings = settings_for(Mode::kTyped, "both", 44, 44, [&] {
    ++typed_calls;
    return std::string("rgb(0, 0, 255)");
  });
  settings.automatic = true;
  auto result = extend_image(img, settings);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(typed_calls, 1);
  EXPECT_EQ(rgba_at(*result, 0, 0), kBlue);
  EXPECT_EQ(rgba_at(*result, 43, 43), kBlue);
  EXPECT_EQ(rgba_at(*result, 20, 20), kRed);

  // With the automatic switch alone, the same image gets its dominant colour.
  settings.use_rgb = false;
  auto detected = extend_image(img, settings);
  ASSERT_TRUE(detected.has_value());
  EXPECT_EQ(typed_calls, 1);
  EXPECT_EQ(rgba_at(*detected, 0, 0), kRed);
}

TEST_F(ExtendOperation, StretchingBothSidesCoversEveryColumnAndRow) {
  WandImage img = edged();
  auto result = extend_image(img, settings_for(Mode::kStretch, "both", 110, 60));
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->width(), 110);
  ASSERT_EQ(result->height(), 60);
  expect_all_opaque(*result);
  // The image itself at (5, 5).
  for (std::int64_t y = 0; y < 50; y += 7) {
    for (std::int64_t x = 0; x < 100; x += 3) {
      EXPECT_EQ(rgba_at(*result, x + 5, y + 5), edged_pixel(x, y)) << x << ", " << y;
    }
  }
  // Five columns of each side strip, over the image's rows.
  for (std::int64_t y = 8; y < 52; ++y) {
    for (std::int64_t x = 0; x < 5; ++x) {
      EXPECT_EQ(rgba_at(*result, x, y), kLeftEdge) << x << ", " << y;
      EXPECT_EQ(rgba_at(*result, 105 + x, y), kRightEdge) << x << ", " << y;
    }
  }
  // Five rows of each end strip, cut from the widened image, so the corners carry the side
  // strips' ends.
  for (std::int64_t y = 0; y < 5; ++y) {
    EXPECT_EQ(rgba_at(*result, 50, y), kTopEdge) << y;
    EXPECT_EQ(rgba_at(*result, 50, 55 + y), kBottomEdge) << y;
    EXPECT_EQ(rgba_at(*result, 1, y), kLeftEdge) << y;
    EXPECT_EQ(rgba_at(*result, 108, 55 + y), kRightEdge) << y;
  }
  EXPECT_EQ(magick::live_objects(), 2u);
  EXPECT_EQ(img.width(), 100);
  EXPECT_EQ(rgba_at(img, 50, 0), kTopEdge);
}

TEST_F(ExtendOperation, StretchingSplitsTheAddedSizeWithTheOddPixelRightAndBottom) {
  struct Case {
    const char* side;
    std::int64_t target_width, target_height;
    std::int64_t left, top;  // where the image lands
  };
  const Case cases[] = {
      {"width", 105, 0, 2, 0},  // strips 2 and 3
      {"height", 0, 55, 0, 2},  // strips 2 and 3
      {"width", 101, 0, 0, 0},  // one added column: the right strip alone
      {"height", 0, 51, 0, 0},  // one added row: the bottom strip alone
      {"both", 101, 51, 0, 0}, {"both", 103, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.side) + " " + std::to_string(c.target_width) + " x " +
                 std::to_string(c.target_height));
    WandImage img = edged();
    auto result =
        extend_image(img, settings_for(Mode::kStretch, c.side, c.target_width, c.target_height));
    ASSERT_TRUE(result.has_value());
    const std::int64_t w = c.target_width > 0 ? c.target_width : 100;
    const std::int64_t h = c.target_height > 0 ? c.target_height : 50;
    ASSERT_EQ(result->width(), w);
    ASSERT_EQ(result->height(), h);
    expect_all_opaque(*result);
    EXPECT_EQ(rgba_at(*result, c.left + 50, c.top + 25), edged_pixel(50, 25));
    EXPECT_EQ(rgba_at(*result, c.left, c.top + 25), kLeftEdge);
    EXPECT_EQ(rgba_at(*result, c.left + 99, c.top + 25), kRightEdge);
    for (std::int64_t x = 0; x < c.left; ++x) EXPECT_EQ(rgba_at(*result, x, 25), kLeftEdge);
    for (std::int64_t x = c.left + 100; x < w; ++x) {
      EXPECT_EQ(rgba_at(*result, x, c.top + 25), kRightEdge) << x;
    }
    for (std::int64_t y = 0; y < c.top; ++y) EXPECT_EQ(rgba_at(*result, 50, y), kTopEdge);
    for (std::int64_t y = c.top + 50; y < h; ++y) {
      EXPECT_EQ(rgba_at(*result, c.left + 50, y), kBottomEdge) << y;
    }
    EXPECT_EQ(magick::live_objects(), 2u);
  }
}

TEST_F(ExtendOperation, SideTextIsComparedExactly) {
  const char* sides[] = {"Width", "both ", "", "HEIGHT"};
  auto fill = [](std::int64_t x, std::int64_t y) {
    return x < 10 && y < 10 ? Pixel{0, 0, 0, 0} : kRed;
  };
  for (const char* side : sides) {
    SCOPED_TRACE(side);
    WandImage img = make(100, 50, fill);
    // Stretching matches no step.
    EXPECT_FALSE(extend_image(img, settings_for(Mode::kStretch, side, 110, 60)).has_value());
    // Background fill grows on no axis, but lays the image over the colour at its own size.
    auto filled = extend_image(
        img, settings_for(Mode::kTyped, side, 110, 60, [] { return "rgb(0, 0, 255)"; }));
    ASSERT_TRUE(filled.has_value());
    EXPECT_EQ(filled->width(), 100);
    EXPECT_EQ(filled->height(), 50);
    EXPECT_EQ(rgba_at(*filled, 3, 3), kBlue);
    EXPECT_EQ(rgba_at(*filled, 50, 30), kRed);
  }
}

TEST_F(ExtendOperation, TransparentEdgesShowPurpleAtTheSidesAndStayTransparentAtTheEnds) {
  // Rows 0..9 of the left column and columns 0..9 of the top row are transparent.
  auto fill = [](std::int64_t x, std::int64_t y) {
    if ((x == 0 && y < 10) || (y == 0 && x < 10)) return Pixel{10, 20, 30, 0};
    return kRed;
  };
  {
    WandImage img = make(100, 50, fill);
    auto result = extend_image(img, settings_for(Mode::kStretch, "width", 110, 0));
    ASSERT_TRUE(result.has_value());
    for (std::int64_t x = 0; x < 5; ++x) {
      for (std::int64_t y = 0; y < 8; ++y) EXPECT_EQ(rgba_at(*result, x, y), kPurple);
      for (std::int64_t y = 12; y < 50; ++y) EXPECT_EQ(rgba_at(*result, x, y), kRed);
    }
    // The image itself keeps its transparent pixels.
    EXPECT_EQ(rgba_at(*result, 5, 0).a, 0);
  }
  {
    WandImage img = make(100, 50, fill);
    auto result = extend_image(img, settings_for(Mode::kStretch, "height", 0, 60));
    ASSERT_TRUE(result.has_value());
    for (std::int64_t y = 0; y < 5; ++y) {
      for (std::int64_t x = 0; x < 8; ++x) EXPECT_EQ(rgba_at(*result, x, y).a, 0) << x << ", " << y;
      for (std::int64_t x = 12; x < 100; ++x) EXPECT_EQ(rgba_at(*result, x, y), kRed);
    }
  }
}

TEST_F(ExtendOperation, FailingTypedColourLeavesNothingBehind) {
  WandImage img = edged();
  const auto settings = settings_for(Mode::kTyped, "both", 120, 60, []() -> std::string {
    throw std::invalid_argument("invalid literal for int()");
  });
  EXPECT_THROW(extend_image(img, settings), std::invalid_argument);
  EXPECT_EQ(magick::live_objects(), 1u);
  EXPECT_EQ(img.width(), 100);

  // A colour the library refuses fails after the growth test, before any canvas stands.
  const auto refused = settings_for(Mode::kTyped, "both", 120, 60, [] { return "rgb(x)"; });
  EXPECT_THROW(extend_image(img, refused), magick::MagickError);
  EXPECT_EQ(magick::live_objects(), 1u);
}

// Grey, palette and RGB images of 8 bits stay 8-bit images whose picture comes out of every mode
// bit for bit as the program read it: neither the depth the canvases follow nor the bringing of
// other colour spaces to sRGB touches them. Pixels that are partly transparent are blended with
// the new background, as they should be, and so are left out of the comparison.
TEST_F(ExtendOperation, EightBitResultsStayTheSame) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // how convert makes the source from the picture
  };
  const Case cases[] = {
      {"rgb.png", {}},
      {"grey.png", {"-colorspace", "Gray"}},
      {"palette.png", {"-colors", "12", "-type", "Palette"}},
      {"alpha.png", {"-alpha", "set", "-channel", "A", "-fx", "i<3||j<2?0.3:1", "+channel"}},
      {"photo.jpg", {"-quality", "90"}},
  };
  // 37 x 25 from 30 x 20: the picture lands 3 columns and 2 rows in, in every mode.
  constexpr std::int64_t kLeft = 3, kTop = 2;
  const Pixel16 typed{10 * 257, 200 * 257, 30 * 257};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WandImage img = WandImage::open(convert_photo(30, 20, c.args, c.name));
    if (c.name == std::string("grey.png")) {
      ASSERT_EQ(MagickGetImageColorspace(img.handle()), GRAYColorspace);
    }
    ASSERT_EQ(img.depth(), 8u);
    const Pixels16 source = support::export_pixels16(img.handle());
    for (Mode mode : {Mode::kStretch, Mode::kTyped, Mode::kAutomatic}) {
      SCOPED_TRACE(static_cast<int>(mode));
      auto result = extend_image(
          img, settings_for(mode, "both", 37, 25, [] { return std::string("rgb(10, 200, 30)"); }));
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->depth(), 8u);
      const Pixels16 out = support::export_pixels16(result->handle());
      ASSERT_EQ(out.width, 37);
      ASSERT_EQ(out.height, 25);
      for (std::int64_t y = 0; y < source.height; ++y) {
        for (std::int64_t x = 0; x < source.width; ++x) {
          if (source.at(x, y).a != 65535) continue;
          ASSERT_EQ(out.at(kLeft + x, kTop + y), source.at(x, y)) << "at " << x << ", " << y;
        }
      }
      if (mode == Mode::kTyped) {
        EXPECT_EQ(out.at(0, 0), typed);
        EXPECT_EQ(out.at(36, 24), typed);
      }
    }
  }
}

TEST_F(ExtendOperation, CmykImagesAreLaidOnInSrgb) {
  const auto cmyk = convert_photo(64, 48, {"-colorspace", "CMYK", "-quality", "92"}, "cmyk.jpg");
  // What the library's own colour conversion makes of the file, kept at full precision.
  const auto srgb = dir_ / "srgb.png";
  support::run_convert({cmyk.string(), "-colorspace", "sRGB", "-depth", "16", srgb.string()});
  const Pixels16 reference = support::read_pixels16(srgb);
  const std::string dominant = ferrowyn::detect_dominant_color(WandImage::open(srgb));

  WandImage img = WandImage::open(cmyk);
  ASSERT_EQ(MagickGetImageColorspace(img.handle()), CMYKColorspace);
  const Mode modes[] = {Mode::kStretch, Mode::kTyped, Mode::kAutomatic};
  for (Mode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto result = extend_image(
        img, settings_for(mode, "both", 80, 60, [] { return std::string("rgb(0, 0, 255)"); }));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(MagickGetImageColorspace(result->handle()), sRGBColorspace);
    const Pixels16 pixels = support::export_pixels16(result->handle());
    ASSERT_EQ(pixels.width, 80);
    ASSERT_EQ(pixels.height, 60);
    expect_image_area(pixels, 8, 6, reference);
    if (mode == Mode::kStretch) {
      // The strips carry the converted edges (up to what stretching one column smooths).
      for (std::int64_t y : {10, 30, 50}) {
        EXPECT_TRUE(near(pixels.at(2, y), reference.at(0, y - 6), 3 * 257)) << y;
        EXPECT_TRUE(near(pixels.at(77, y), reference.at(63, y - 6), 3 * 257)) << y;
      }
    } else {
      const Pixel corner = rgba_at(*result, 0, 0);
      const std::string shown = "rgb(" + std::to_string(corner.r) + ", " +
                                std::to_string(corner.g) + ", " + std::to_string(corner.b) + ")";
      EXPECT_EQ(shown, mode == Mode::kTyped ? "rgb(0, 0, 255)" : dominant);
    }
    EXPECT_EQ(magick::live_objects(), 2u);
  }
  // The image passed in keeps its own colours.
  EXPECT_EQ(MagickGetImageColorspace(img.handle()), CMYKColorspace);
  EXPECT_EQ(img.width(), 64);
}

TEST_F(ExtendOperation, SixteenBitImagesKeepTheirDepthAndPixels) {
  // Channel values that no 8-bit image holds; the left column is one colour, so that its strip
  // can be checked at 16 bits too.
  constexpr Pixel16 kEdge{31235, 13991, 13095};
  auto fill = [&](std::int64_t x, std::int64_t y) {
    if (x == 0) return kEdge;
    return Pixel16{static_cast<std::uint16_t>(1001 + 1597 * x + 13 * y),
                   static_cast<std::uint16_t>(60001 - 911 * y),
                   static_cast<std::uint16_t>(7 * x * y + 3)};
  };
  const auto source = dir_ / "deep.png";
  support::write_image16(source, 40, 30, fill);
  ASSERT_EQ(support::read_depth(source), 16u);
  const Pixels16 reference = support::read_pixels16(source);
  WandImage img = WandImage::open(source);
  const Mode modes[] = {Mode::kStretch, Mode::kTyped, Mode::kAutomatic};
  for (Mode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto result = extend_image(
        img, settings_for(mode, "both", 50, 38, [] { return std::string("rgb(10, 20, 30)"); }));
    ASSERT_TRUE(result.has_value());
    const auto written = dir_ / ("extended" + std::to_string(static_cast<int>(mode)) + ".png");
    result->save(written);
    EXPECT_EQ(support::read_depth(written), 16u);
    const Pixels16 pixels = support::read_pixels16(written);
    ASSERT_EQ(pixels.width, 50);
    ASSERT_EQ(pixels.height, 38);
    expect_image_area(pixels, 5, 4, reference);
    if (mode == Mode::kStretch) {
      for (std::int64_t y : {4, 15, 33}) {
        EXPECT_TRUE(near(pixels.at(2, y), kEdge, 1)) << y;
      }
    }
  }
}

TEST_F(ExtendOperation, SeveralImagesGiveBodyAndStripsFromTheCurrentFrame) {
  // Animated content under a PNG name: a red frame, then a blue one.
  const auto path = dir_ / "animated.png";
  support::write_gif_frames(path, 20, 10, 2, [](int frame, std::int64_t, std::int64_t) {
    return frame == 0 ? Pixel{255, 0, 0} : Pixel{0, 0, 255};
  });
  const Pixel frame_colour[] = {Pixel{255, 0, 0}, Pixel{0, 0, 255}};
  const Mode modes[] = {Mode::kStretch, Mode::kAutomatic};
  for (int frame = 0; frame < 2; ++frame) {
    for (Mode mode : modes) {
      SCOPED_TRACE(std::to_string(frame) + " " + std::to_string(static_cast<int>(mode)));
      WandImage img = WandImage::open(path);
      ASSERT_EQ(img.image_count(), 2u);
      // The frame that the single-image calls act on.
      MagickSetIteratorIndex(img.handle(), frame);
      auto result = extend_image(img, settings_for(mode, "both", 30, 16));
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->image_count(), 1u);
      for (std::int64_t y = 0; y < 16; y += 3) {
        for (std::int64_t x = 0; x < 30; ++x) {
          ASSERT_EQ(rgba_at(*result, x, y), frame_colour[frame]) << x << ", " << y;
        }
      }
      EXPECT_EQ(img.image_count(), 2u);
      EXPECT_EQ(MagickGetIteratorIndex(img.handle()), frame);
    }
  }
}

}  // namespace
