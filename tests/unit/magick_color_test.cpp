// Colours: parsing the library's colour syntax and reading 8-bit channels.
#include <gtest/gtest.h>

#include "magick/color.h"
#include "magick/error.h"
#include "magick/library.h"

namespace {

// Turns colour text and raw pixel records into colour objects and compares their 8-bit channels
// with expected values. Refused text must come back as an error that quotes it. After each test
// the fixture requires that no library object is still live.
class ColorTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(magick::live_objects(), 0u); }
};

TEST_F(ColorTest, ParsesColourStrings) {
  struct Case {
    const char* text;
    int r, g, b;
  };
  const Case cases[] = {
      {"rgb(189, 60, 194)", 189, 60, 194},
      {"rgb(0, 0, 0)", 0, 0, 0},
      {"rgb(255, 255, 255)", 255, 255, 255},
      {"none", 0, 0, 0},
      {"transparent", 0, 0, 0},
  };
  // Only red, green and blue are compared, so "none" and "transparent" pass as plain zeros here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const magick::Color color(c.text);
    EXPECT_EQ(color.red_int8(), c.r);
    EXPECT_EQ(color.green_int8(), c.g);
    EXPECT_EQ(color.blue_int8(), c.b);
  }
}

TEST_F(ColorTest, RefusesUnknownColourWithItsText) {
  for (const char* text : {"nocolour", "#12345", "rgbx(1, 2, 3)"}) {
    SCOPED_TRACE(text);
    try {
      magick::Color color(text);
      // Without this line a text that parses would let the test pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const magick::MagickError& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("Unrecognized color string \"") + text + "\"");
    }
  }
}

TEST_F(ColorTest, ChannelFractionsCutTowardZeroAndStayInRange) {
  struct Case {
    double fraction;
    int expected;
  };
  // Fractions above 1 or below 0 occur in high dynamic range builds.
  const Case cases[] = {{1.0, 255}, {0.5, 127}, {0.0, 0}, {1.5, 255}, {-0.25, 0}, {0.999, 254}};
  // The scaled value is cut, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.999 * 255 = 254.745
  // gives 254. 1.5 and -0.25 are held at 255 and 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    MagickPixelPacket record{};
    record.red = record.green = record.blue =
        static_cast<MagickRealType>(QuantumRange * c.fraction);
    const magick::Color color = magick::Color::from_record(record);
    EXPECT_EQ(color.red_int8(), c.expected);
    EXPECT_EQ(color.green_int8(), c.expected);
    EXPECT_EQ(color.blue_int8(), c.expected);
  }
}

}  // namespace
