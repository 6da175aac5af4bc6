// The dominant-colour detection, and the bulk sample reading behind it, which must give exactly
// what reading every sample through the single pixel read gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/modifiers/extend_operation.h"
#include "magick/color.h"
#include "magick/error.h"
#include "magick/library.h"
#include "magick/samples.h"
#include "magick/wand_image.h"
#include "support/image_factory.h"
#include "support/magick_cli.h"
#include "support/samples.h"
#include "support/temp_dir.h"

namespace {

using ferrowyn::detect_dominant_color;
using ferrowyn::detect_dominant_color_with;
using magick::Rgb8;
using magick::WandImage;
using support::Pixel;
using support::read_each_pixel;

// Builds the text form in which the detection answers, such as "rgb(90, 90, 90)", so that expected
// colours can be written as pixels.
std::string rgb_text(Pixel p) {
  return "rgb(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) +
         ")";
}

// Gives each test a folder for its images and a check that the program's wand objects are all gone
// at the end.
class DominantColor : public ::testing::Test {
 protected:
  // Runs after the test body has returned and its local images are destroyed, so an object still
  // counted here has leaked. The image factory stays out of this count.
  void TearDown() override { EXPECT_EQ(magick::live_objects(), 0u); }

  WandImage make(std::int64_t w, std::int64_t h,
                 const std::function<Pixel(std::int64_t, std::int64_t)>& fill, int depth = 8) {
    // The counter gives each image its own name (image1.png, image2.png), so a later one in the
    // same test does not overwrite an earlier one.
    const auto path = dir_ / ("image" + std::to_string(++count_) + ".png");
    // PNG is lossless, so the values from the fill are the ones the samples are compared with.
    support::write_image(path, w, h, fill, "PNG", depth);
    return WandImage::open(path);
  }

  // An image with arbitrary 16-bit channel values (not only multiples of 257), imported from
  // pixels into a blank canvas.
  WandImage make_16bit_noise(std::int64_t w, std::int64_t h, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint16_t> data(static_cast<std::size_t>(w * h * 4));
    // The cast keeps the low 16 bits of each draw. The same seed gives the same image on each run.
    for (auto& value : data) value = static_cast<std::uint16_t>(random());
    WandImage image = WandImage::blank(w, h);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns an image.
    EXPECT_NE(MagickImportImagePixels(image.handle(), 0, 0, w, h, "RGBA", ShortPixel, data.data()),
              MagickFalse);
    return image;
  }

  support::TempDir dir_;
  int count_ = 0;
};

// Holds the arithmetic of the bulk reading, quantum_to_int8(), against the conversion done by
// Color, value by value. If the two differed for a single value, both ways of sampling could name
// different colours.
TEST_F(DominantColor, ChannelArithmeticMatchesColorForEveryStoredValue) {
  // Every value a 16-bit channel can hold, and some that only high dynamic range builds hold.
  std::vector<MagickRealType> values;
  for (int q = 0; q <= 65535; ++q) values.push_back(q);
  // Values below zero, between whole steps and above 65535, where clamping or rounding could
  // differ.
  for (MagickRealType extra : {-1.0, -0.5, 0.25, 32767.5, 65534.999, 65535.5, 65536.0, 1e9}) {
    values.push_back(extra);
  }
  for (MagickRealType value : values) {
    // All three channels get the same value, so one expected result serves for red, green and
    // blue.
    MagickPixelPacket record{};
    record.red = value;
    record.green = value;
    record.blue = value;
    const magick::Color color = magick::Color::from_record(record);
    const int expected = magick::quantum_to_int8(value);
    // ASSERT stops at the first mismatch, since a broken formula could otherwise report tens of
    // thousands of failures.
    ASSERT_EQ(color.red_int8(), expected) << value;
    ASSERT_EQ(color.green_int8(), expected) << value;
    ASSERT_EQ(color.blue_int8(), expected) << value;
  }
  EXPECT_EQ(magick::quantum_to_int8(QuantumRange), 255);
  // Half the range is 127.5 on the 8-bit scale, so 127 shows that the fraction is cut off, not
  // rounded up.
  EXPECT_EQ(magick::quantum_to_int8(QuantumRange / 2.0), 127);
  EXPECT_EQ(magick::quantum_to_int8(0), 0);
}

// Compares the bulk reading with the slow reference on noise, where a wrong position, channel
// order or rounding is bound to show, and then compares the colours detected through each.
TEST_F(DominantColor, BulkSamplesEqualSinglePixelReads) {
  std::mt19937 random(7);
  auto noise = [&](bool alpha) {
    // The generator is captured by reference and shared by the cases, so their pixels depend on
    // the order of the calls. The flag is captured by value because the returned lambda outlives
    // the parameter.
    return [&random, alpha](std::int64_t, std::int64_t) {
      // One 32-bit draw supplies all channels, a byte each from the lowest up; opaque noise
      // ignores the top byte.
      const auto v = random();
      return Pixel{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                   static_cast<std::uint8_t>(v >> 16),
                   static_cast<std::uint8_t>(alpha ? v >> 24 : 255)};
    };
  };
  struct Case {
    const char* name;
    // A maker instead of an image, so that each image is built inside the loop and destroyed
    // before the next one.
    std::function<WandImage()> make;
  };
  // The widths lie on both sides of the 1000 pixel limit: 999 and 1000 are sampled as they are,
  // 1203 and 1501 are scaled first.
  const Case cases[] = {
      {"8-bit opaque 37 x 23", [&] { return make(37, 23, noise(false)); }},
      {"8-bit alpha 1 x 1", [&] { return make(1, 1, noise(true)); }},
      {"8-bit alpha 1203 x 41 (scaled)", [&] { return make(1203, 41, noise(true)); }},
      {"16-bit alpha 999 x 31", [&] { return make(999, 31, noise(true), 16); }},
      {"16-bit any value 61 x 17", [&] { return make_16bit_noise(61, 17, 1); }},
      {"16-bit any value 1501 x 29 (scaled)", [&] { return make_16bit_noise(1501, 29, 2); }},
      {"16-bit opaque 1000 x 11", [&] { return make(1000, 11, noise(false), 16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WandImage img = c.make();
    // Every pixel of a small copy, then the detection's own grid on its scaled copy.
    for (int interval : {1, 3, 10}) {
      // Dense grids are left out for large images, as the slow reader takes each pixel singly: 37
      // x 23 = 851 pixels are read, 1203 x 41 = 49323 are not.
      if (interval < 10 && img.width() * img.height() > 5000) continue;
      EXPECT_EQ(magick::sample_grid(img, interval), read_each_pixel(img, interval)) << interval;
    }
    WandImage copy = img.clone();
    // Repeats the detection's own scaling, so that the grids are also compared on resized pixels.
    // An image 1203 x 41 becomes 1000 x 34.
    if (copy.width() > 1000) copy.transform_resize("1000");
    EXPECT_EQ(magick::sample_grid(copy, 10), read_each_pixel(copy, 10));
    // Both calls use interval 10 and limit 1000 and differ in the reader alone.
    EXPECT_EQ(detect_dominant_color(img),
              detect_dominant_color_with(img, 10, 1000, read_each_pixel));
  }
}

// Fixes which pixels are sampled, in which order, and which colour wins a tie. The order matters
// because the first colour met wins among equals.
TEST_F(DominantColor, SamplingOrderAndTies) {
  // In the cases with a fill by position, kE marks pixels off the grid, so it must never turn up
  // among the samples.
  constexpr Pixel kA{255, 0, 0}, kB{0, 128, 0}, kC{0, 0, 200}, kD{90, 90, 90}, kE{7, 7, 7};
  struct Case {
    const char* name;
    std::int64_t w, h;
    std::function<Pixel(std::int64_t, std::int64_t)> fill;
    // Left empty where just the dominant colour is checked.
    std::vector<Pixel> samples;  // in sampling order
    Pixel dominant;
  };
  const Case cases[] = {
      {"one colour", 37, 23, [&](auto, auto) { return kD; }, {}, kD},
      {"9 x 9: the top-left pixel alone",
       9,
       9,
       [&](std::int64_t x, std::int64_t y) { return x == 0 && y == 0 ? kA : kB; },
       {kA},
       kA},
      {"11 x 11: four samples, columns outer",
       11,
       11,
       [&](std::int64_t x, std::int64_t y) {
         // Columns 0 and 10 meet rows 0 and 10. Going down each column gives A, B, C, D; going
         // along the rows would give A, C, B, D.
         if (x == 0 && y == 0) return kA;
         if (x == 0 && y == 10) return kB;
         if (x == 10 && y == 0) return kC;
         if (x == 10 && y == 10) return kD;
         return kE;
       },
       {kA, kB, kC, kD},
       kA},
      {"20 x 10: the tie goes to the left colour",
       20,
       10,
       [&](std::int64_t x, std::int64_t) { return x < 10 ? kA : kB; },
       {kA, kB},
       kA},
      {"21 x 11: the tie goes to the first in column order",
       21,
       11,
       [&](std::int64_t x, std::int64_t y) {
         // B and C both occur twice. C gets its second sample fifth and B sixth, yet B wins
         // because it was met first, at the second sample against the third for C.
         if (x == 0) return y == 0 ? kA : kB;
         if (x == 10) return y == 0 ? kC : kD;
         if (x == 20) return y == 0 ? kC : kB;
         return kE;
       },
       {kA, kB, kC, kD, kC, kB},
       kB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WandImage img = make(c.w, c.h, c.fill);
    if (!c.samples.empty()) {
      std::vector<Rgb8> expected;
      for (Pixel p : c.samples) expected.push_back({p.r, p.g, p.b});
      EXPECT_EQ(magick::sample_grid(img, 10), expected);
    }
    EXPECT_EQ(detect_dominant_color(img), rgb_text(c.dominant));
  }
}

// Tests the limit from both sides, with images whose answer changes if they are scaled wrongly or
// not at all.
TEST_F(DominantColor, OnlyImagesWiderThanTheLimitAreScaled) {
  constexpr Pixel kA{250, 20, 20}, kB{20, 20, 250};
  // 1000 wide, sampled at full size: every sampled column is A, every other one B.
  WandImage exact =
      make(1000, 10, [&](std::int64_t x, std::int64_t) { return x % 10 == 0 ? kA : kB; });
  // A covers only a tenth of the columns, so it wins just because columns 0, 10, 20 and so on are
  // read unscaled.
  EXPECT_EQ(detect_dominant_color(exact), rgb_text(kA));

  // 1001 wide, left half A and the rest B: at full size B would have 51 of the 101 samples;
  // scaled to 1000 the halves tie at 50 samples less the blended one, and A comes first.
  WandImage wider = make(1001, 10, [&](std::int64_t x, std::int64_t) { return x < 500 ? kA : kB; });
  // A limit of 0 turns scaling off. Columns 0 to 490 give 50 samples of A, columns 500 to 1000
  // give 51 of B.
  EXPECT_EQ(detect_dominant_color(wider, 10, 0), rgb_text(kB));
  EXPECT_EQ(detect_dominant_color(wider), rgb_text(kA));
  // Only the copy was scaled.
  EXPECT_EQ(wider.width(), 1001);
  EXPECT_EQ(wider.height(), 10);
}

// Alpha has no say in the count. Columns and rows 0, 10 and 20 give nine samples, six of them
// transparent green and three red, so green wins.
TEST_F(DominantColor, TransparentPixelsCountByTheirStoredColour) {
  // Two thirds of the columns are fully transparent green; the visible part is red.
  WandImage img = make(30, 30, [](std::int64_t x, std::int64_t) {
    return x < 20 ? Pixel{0, 255, 0, 0} : Pixel{255, 0, 0};
  });
  EXPECT_EQ(detect_dominant_color(img), "rgb(0, 255, 0)");
}

// At 1200 pixels the image is over the limit, so the detection has to scale, and it must do that
// on a copy.
TEST_F(DominantColor, TheImagePassedInIsUnchanged) {
  WandImage img = make(1200, 40, [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y), 9};
  });
  // The last pixel is the one a resize would move or cut off. Its red is 1199 % 256 = 175 and its
  // green 39.
  const magick::Color before = img.pixel(1199, 39);
  detect_dominant_color(img);
  EXPECT_EQ(img.width(), 1200);
  EXPECT_EQ(img.height(), 40);
  const magick::Color after = img.pixel(1199, 39);
  EXPECT_EQ(after.red_int8(), before.red_int8());
  EXPECT_EQ(after.green_int8(), before.green_int8());
  // The one object left is the image itself; the two colours still in scope are not counted.
  EXPECT_EQ(magick::live_objects(), 1u);
}

TEST_F(DominantColor, OtherColourSpacesAreMeasuredInSrgb) {
  // Mostly red with a blue band, as a CMYK JPEG and as linear light (a PNG with a gamma of 1.0,
  // in colour and in grey); their channels read as sRGB red, green and blue would make a
  // cyan-like colour, or a far darker one, dominant.
  const auto picture = dir_ / "picture.png";
  support::write_image(picture, 64, 48, [](std::int64_t x, std::int64_t) {
    return x < 12 ? Pixel{20, 40, 220} : Pixel{210, 30, 30};
  });
  struct Case {
    const char* name;
    const char* space_name;
    ColorspaceType space;
  };
  for (const Case& c :
       {Case{"cmyk.jpg", "CMYK", CMYKColorspace}, Case{"linear.png", "RGB", RGBColorspace},
        Case{"linear-grey.png", "LinearGray", LinearGRAYColorspace}}) {
    SCOPED_TRACE(c.name);
    const auto source = dir_ / c.name;
    support::run_convert({picture.string(), "-colorspace", c.space_name, source.string()});
    // The library's own conversion, kept at full precision.
    const auto srgb = dir_ / (std::string("srgb-") + c.name + ".png");
    support::run_convert({source.string(), "-colorspace", "sRGB", "-depth", "16", srgb.string()});

    WandImage img = WandImage::open(source);
    ASSERT_EQ(MagickGetImageColorspace(img.handle()), c.space);
    const std::string dominant = detect_dominant_color(img);
    EXPECT_EQ(dominant, detect_dominant_color(WandImage::open(srgb)));
    const magick::Color color(dominant);
    if (c.space == LinearGRAYColorspace) {
      EXPECT_EQ(color.green_int8(), color.red_int8()) << dominant;
      EXPECT_EQ(color.blue_int8(), color.red_int8()) << dominant;
    } else {
      EXPECT_GT(color.red_int8(), 180) << dominant;
      EXPECT_LT(color.green_int8(), 60) << dominant;
      EXPECT_LT(color.blue_int8(), 60) << dominant;
    }
    EXPECT_EQ(MagickGetImageColorspace(img.handle()), c.space);
  }
}

TEST_F(DominantColor, SeveralImagesAreMeasuredOnTheCurrentFrame) {
  // A red frame, then a blue one; the wide one is scaled before it is sampled.
  for (std::int64_t width : {40, 1200}) {
    const auto path = dir_ / ("animated" + std::to_string(width) + ".png");
    support::write_gif_frames(path, width, 20, 2, [](int frame, std::int64_t, std::int64_t) {
      return frame == 0 ? Pixel{255, 0, 0} : Pixel{0, 0, 255};
    });
    WandImage img = WandImage::open(path);
    for (int frame : {1, 0}) {
      MagickSetIteratorIndex(img.handle(), frame);
      EXPECT_EQ(detect_dominant_color(img), frame == 0 ? "rgb(255, 0, 0)" : "rgb(0, 0, 255)")
          << width << " " << frame;
      EXPECT_EQ(MagickGetIteratorIndex(img.handle()), frame);
      EXPECT_EQ(img.image_count(), 2u);
    }
  }
}

// When the detection throws, whatever it created must be released during unwinding, which leaves
// the test's own image as the only live object.
TEST_F(DominantColor, FailuresReleaseTheCopy) {
  WandImage img = make(20, 20, [](std::int64_t, std::int64_t) { return Pixel{1, 2, 3}; });
  EXPECT_THROW(detect_dominant_color_with(img, 10, 1000,
                                          [](const WandImage&, int) -> std::vector<Rgb8> {
                                            // Stands in for a pixel read that fails inside the
                                            // detection; the exception has to reach the caller
                                            // with its type unchanged.
                                            throw magick::MagickError("row 0 could not be read");
                                          }),
               magick::MagickError);
  EXPECT_EQ(magick::live_objects(), 1u);
  // An interval of 0 would never move the sampling on, so it is refused with an exception.
  EXPECT_THROW(detect_dominant_color(img, 0), std::invalid_argument);
  EXPECT_EQ(magick::live_objects(), 1u);
}

}  // namespace
