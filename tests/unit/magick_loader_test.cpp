// The image loader: header probing, fitted decoding and RGBA export.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wand/MagickWand.h>
#include <webp/decode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "magick/error.h"
#include "magick/library.h"
#include "magick/loader.h"
#include "magick/wand_image.h"
#include "support/image_factory.h"
#include "support/magick_cli.h"
#include "support/more_images.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace {

using support::Pixel;

// Writes small images with known pixels into a temporary folder, then checks what the loader
// reports and decodes from them. The header probe gives size and format, the size rule gives the
// fitted dimensions, and the two load calls give RGBA bytes that are checked by position. Teardown
// requires that no library object outlives a test.
class LoaderTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(magick::live_objects(), 0u); }
  support::TempDir dir;
};

TEST_F(LoaderTest, PingReportsContentFormat) {
  struct Case {
    const char* name;
    const char* format;
  };
  // Names and contents disagree in three of the four cases, so a format taken from the extension
  // would fail: b.png holds JPEG and must be reported as JPEG.
  const Case cases[] = {{"a.png", "PNG"}, {"b.png", "JPEG"}, {"c.jpg", "WEBP"}, {"d.webp", "GIF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::write_solid(dir / c.name, 12, 34, Pixel{1, 2, 3}, c.format);
    const magick::ImageInfo info = magick::ping(dir / c.name);
    EXPECT_EQ(info.width, 12);
    EXPECT_EQ(info.height, 34);
    EXPECT_EQ(info.format, c.format);
  }
  EXPECT_THROW(magick::ping(dir / "missing.png"), magick::MagickError);
}

TEST_F(LoaderTest, FitSizeKeepsRatioAndNeverEnlarges) {
  struct Case {
    std::int64_t w, h, max_w, max_h, fit_w, fit_h;
  };
  // The tighter axis sets the scale: 300x200 into 300x100 is halved to 150x100. The other axis is
  // rounded, so 999 * 0.01 = 9.99 gives 10, and it never drops below 1: 3 * 0.01 = 0.03 still
  // gives 1.
  const Case cases[] = {
      {100, 50, 200, 200, 100, 50},     {400, 200, 100, 100, 100, 50},
      {200, 400, 100, 100, 50, 100},    {1000, 1, 100, 100, 100, 1},
      {1, 1000, 100, 100, 1, 100},      {300, 200, 300, 100, 150, 100},
      {1920, 1080, 640, 480, 640, 360}, {999, 1000, 10, 10, 10, 10},
      {3, 1000, 10, 10, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(magick::fit_size(c.w, c.h, c.max_w, c.max_h), std::make_pair(c.fit_w, c.fit_h));
  }
}

// The decoder may skip what the resize throws away only where at least twice the target is
// left on each side, and only for JPEG content; the hint is the scale's size rounded down.
TEST_F(LoaderTest, ShrinkReadHintOnlyForJpegShrunkToAQuarterOrLess) {
  using magick::SizeHint;
  struct Case {
    const char* format;
    std::int64_t w, h, target_w, target_h;
    std::optional<SizeHint> hint;
  };
  const Case cases[] = {
      // A quarter of each side leaves twice the target at half the size.
      {"JPEG", 4000, 3000, 1000, 750, SizeHint{2000, 1500}},
      {"JPEG", 4000, 3000, 500, 375, SizeHint{1000, 750}},
      {"JPEG", 4000, 3000, 250, 187, SizeHint{500, 375}},
      // Far smaller targets stop at an eighth, the decoder's smallest scale.
      {"JPEG", 4000, 3000, 10, 10, SizeHint{500, 375}},
      // Odd sizes round down, so that the scale is exactly a half (not the full size).
      {"JPEG", 4001, 3003, 1000, 750, SizeHint{2000, 1501}},
      // The side that shrinks least decides.
      {"JPEG", 4000, 3000, 1000, 700, SizeHint{2000, 1500}},
      {"JPEG", 4000, 3000, 100, 700, SizeHint{2000, 1500}},
      {"JPEG", 4000, 3000, 1000, 1000, std::nullopt},
      {"JPEG", 4000, 3000, 1001, 750, std::nullopt},
      {"JPEG", 4000, 3000, 1000, 751, std::nullopt},
      {"JPEG", 4000, 3000, 2000, 1500, std::nullopt},
      // Same size and enlarging, on either side or both.
      {"JPEG", 4000, 3000, 4000, 3000, std::nullopt},
      {"JPEG", 4000, 3000, 8000, 6000, std::nullopt},
      {"JPEG", 4000, 3000, 100, 6000, std::nullopt},
      {"JPEG", 4000, 3000, 8000, 100, std::nullopt},
      // Tiny pictures: a scale whose size falls below its own divisor is not exact; none at all.
      {"JPEG", 20, 20, 1, 1, SizeHint{5, 5}},
      {"JPEG", 5, 5, 1, 1, SizeHint{2, 2}},
      {"JPEG", 3, 3, 1, 1, std::nullopt},
      // Other content, whatever its name, and sizes that the resize refuses.
      {"PNG", 4000, 3000, 1000, 750, std::nullopt},
      {"WEBP", 4000, 3000, 1000, 750, std::nullopt},
      {"TIFF", 4000, 3000, 1000, 750, std::nullopt},
      {"", 4000, 3000, 1000, 750, std::nullopt},
      {"JPEG", 4000, 3000, 0, 750, std::nullopt},
      {"JPEG", 4000, 3000, 1000, -5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                 " to " + std::to_string(c.target_w) + "x" + std::to_string(c.target_h));
    EXPECT_EQ(magick::shrink_read_hint({c.w, c.h, c.format}, c.target_w, c.target_h), c.hint);
  }
}

// The value of a read option set on the image's handle; empty when it is not set.
std::string option(const magick::WandImage& image, const char* key) {
  char* value = MagickGetOption(image.handle(), key);
  std::string text = value != nullptr ? value : "";
  MagickRelinquishMemory(value);
  return text;
}

// A hint may only make the JPEG decoder skip pixels: the picture never comes out smaller than
// the hint, other content comes out exactly as without it, and the handle keeps no trace of it.
TEST_F(LoaderTest, OpenWithSizeHintDecodesNoSmallerThanTheHint) {
  const auto fill = [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 3),
                 static_cast<std::uint8_t>((x ^ y) & 0xff)};
  };
  support::write_image(dir / "p.jpg", 401, 303, fill, "JPEG");
  support::write_image(dir / "p.png", 401, 303, fill, "PNG");
  const magick::SizeHint hint{100, 75};
  {
    magick::WandImage jpeg = magick::WandImage::open(dir / "p.jpg", hint);
    EXPECT_GE(jpeg.width(), 100);
    EXPECT_LE(jpeg.width(), 401);
    EXPECT_GE(jpeg.height(), 75);
    EXPECT_LE(jpeg.height(), 303);
    EXPECT_EQ(option(jpeg, "jpeg:size"), "");
    EXPECT_EQ(jpeg.image_format(), "JPEG");
  }
  magick::WandImage hinted = magick::WandImage::open(dir / "p.png", hint);
  magick::WandImage plain = magick::WandImage::open(dir / "p.png");
  EXPECT_EQ(hinted.width(), 401);
  EXPECT_EQ(hinted.height(), 303);
  EXPECT_EQ(option(hinted, "jpeg:size"), "");
  EXPECT_TRUE(support::export_pixels16(hinted.handle()).pixels ==
              support::export_pixels16(plain.handle()).pixels);
}

TEST_F(LoaderTest, LoadFittedShrinksEveryFormat) {
  for (const char* format : {"PNG", "JPEG", "WEBP"}) {
    SCOPED_TRACE(format);
    const auto path = dir / (std::string("big.") + format);
    support::write_image(
        path, 800, 600,
        [](std::int64_t x, std::int64_t) {
          return x < 400 ? Pixel{255, 0, 0} : Pixel{0, 0, 255};
        },
        format);
    const magick::Rgba rgba = magick::load_fitted(path, 100, 100);
    EXPECT_EQ(rgba.width, 100);
    EXPECT_EQ(rgba.height, 75);
    ASSERT_EQ(rgba.pixels.size(), 100u * 75u * 4u);
    EXPECT_GT(rgba.pixels[0], 200);                        // left: red
    // Row 10, last column, blue byte. The colour checks use a threshold because lossy formats do
    // not return exact values.
    EXPECT_GT(rgba.pixels[(10 * 100 + 99) * 4 + 2], 200);  // right: blue
    EXPECT_EQ(rgba.pixels[3], 255);
  }
}

TEST_F(LoaderTest, LoadFittedLeavesSmallImagesAndLoadFullKeepsAlpha) {
  support::write_image(dir / "s.png", 4, 3, [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 80), 5,
                 static_cast<std::uint8_t>(x == 0 ? 0 : 255)};
  });
  const magick::Rgba fitted = magick::load_fitted(dir / "s.png", 100, 100);
  EXPECT_EQ(fitted.width, 4);
  EXPECT_EQ(fitted.height, 3);
  const magick::Rgba full = magick::load_full(dir / "s.png");
  ASSERT_EQ(full.pixels.size(), 4u * 3u * 4u);
  // An image that already fits must not be resampled, so both loads give the same bytes.
  EXPECT_EQ(full.pixels, fitted.pixels);
  // Last pixel, x = 3 and y = 2: red is 3 * 60 = 180 and green is 2 * 80 = 160.
  const unsigned char* p = &full.pixels[(2 * 4 + 3) * 4];
  EXPECT_EQ(p[0], 180);
  EXPECT_EQ(p[1], 160);
  EXPECT_EQ(p[2], 5);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(full.pixels[3], 0);
}

// Every reader takes only regular files, through links; anything else fails at once with the
// path and the reason, before the library opens the name (which would wait on a pipe for good
// and read a device without end).
TEST_F(LoaderTest, OnlyRegularFilesAreRead) {
  namespace fs = std::filesystem;
  support::write_solid(dir / "real.png", 6, 4, Pixel{1, 2, 3});
  fs::create_symlink("real.png", dir / "link.png");
  fs::create_symlink(dir / "link.png", dir / "link to link.png");
  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "device.png");
  fs::create_directory_symlink(".", dir / "folder.png");
  fs::create_symlink("gone.png", dir / "dangling.png");
  const std::pair<const char*, std::function<void(const fs::path&)>> readers[] = {
      {"ping", [](const fs::path& path) { magick::ping(path); }},
      {"load_fitted", [](const fs::path& path) { magick::load_fitted(path, 3, 3); }},
      {"load_full", [](const fs::path& path) { magick::load_full(path); }},
      {"open", [](const fs::path& path) { magick::WandImage::open(path); }},
  };
  const std::pair<const char*, const char*> refused[] = {
      {"pipe.png", "not a regular file"},
      {"device.png", "not a regular file"},
      {"folder.png", "Is a directory"},
      {"dangling.png", "No such file or directory"},
  };
  const support::Watchdog bound("reading entries that are no regular files");
  for (const auto& [reader, read] : readers) {
    SCOPED_TRACE(reader);
    for (const char* name : {"link.png", "link to link.png"}) {
      EXPECT_NO_THROW(read(dir / name)) << name;
    }
    for (const auto& [name, reason] : refused) {
      std::string error = "<no error>";
      try {
        read(dir / name);
      } catch (const magick::MagickError& e) {
        error = e.what();
      }
      EXPECT_EQ(error, "unable to open image '" + (dir / name).string() + "': " + reason);
    }
  }
  EXPECT_EQ(magick::ping(dir / "link.png").width, 6);
}

// Palette and linear fixtures, and the reference decode, on the library directly, outside the
// program's object registry.
struct WandDeleter {
  void operator()(MagickWand* wand) const { DestroyMagickWand(wand); }
};
using Wand = std::unique_ptr<MagickWand, WandDeleter>;

void write_wand(MagickWand* wand, const std::filesystem::path& path, const char* format) {
  ASSERT_NE(MagickSetImageFormat(wand, format), MagickFalse);
  ASSERT_NE(MagickWriteImage(wand, (std::string(format) + ":" + path.string()).c_str()),
            MagickFalse);
}

// The RGBA pixels of the first image as the library decodes it, with no conversion.
std::vector<unsigned char> raw_rgba(const std::filesystem::path& path, ColorspaceType* space) {
  magick::start();
  Wand wand(NewMagickWand());
  EXPECT_NE(MagickReadImage(wand.get(), path.c_str()), MagickFalse);
  *space = MagickGetImageColorspace(wand.get());
  const std::size_t w = MagickGetImageWidth(wand.get()), h = MagickGetImageHeight(wand.get());
  std::vector<unsigned char> pixels(w * h * 4);
  EXPECT_NE(MagickExportImagePixels(wand.get(), 0, 0, w, h, "RGBA", CharPixel, pixels.data()),
            MagickFalse);
  return pixels;
}

bool near(const unsigned char* rgb, Pixel expected, int tolerance) {
  return std::abs(rgb[0] - expected.r) <= tolerance && std::abs(rgb[1] - expected.g) <= tolerance &&
         std::abs(rgb[2] - expected.b) <= tolerance;
}

// CMYK and Lab images are shown in sRGB: a red CMYK JPEG previews red, not cyan.
TEST_F(LoaderTest, OtherColourSpacesAreShownInSrgb) {
  struct Case {
    const char* name;
    const char* format;
    ColorspaceType space;
    Pixel color;
    int tolerance;
  };
  const Case cases[] = {
      {"red.jpg", "JPEG", CMYKColorspace, {255, 0, 0}, 3},
      {"mix.jpg", "JPEG", CMYKColorspace, {40, 160, 220}, 6},
      {"mix.tif", "TIFF", CMYKColorspace, {200, 120, 30}, 1},
      {"lab.tif", "TIFF", LabColorspace, {30, 200, 90}, 6},  // 8-bit Lab steps are coarse
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / c.name;
    support::write_in_colorspace(path, 64, 48, c.color, c.space, c.format);
    ColorspaceType decoded = UndefinedColorspace;
    raw_rgba(path, &decoded);
    ASSERT_EQ(decoded, c.space);
    const magick::Rgba full = magick::load_full(path);
    ASSERT_EQ(full.pixels.size(), 64u * 48u * 4u);
    EXPECT_TRUE(near(&full.pixels[(20 * 64 + 30) * 4], c.color, c.tolerance))
        << int(full.pixels[(20 * 64 + 30) * 4]) << " " << int(full.pixels[(20 * 64 + 30) * 4 + 1])
        << " " << int(full.pixels[(20 * 64 + 30) * 4 + 2]);
    EXPECT_EQ(full.pixels[3], 255);
    const magick::Rgba fitted = magick::load_fitted(path, 16, 16);
    ASSERT_EQ(fitted.width, 16);
    ASSERT_EQ(fitted.height, 12);
    EXPECT_TRUE(near(&fitted.pixels[(6 * 16 + 8) * 4], c.color, c.tolerance));
  }
}

// A PNG that declares linear light (a gamma of 1.0) made from the sRGB file `from`, its values
// kept as they are, as grey when `grey`: the library reads it as linear RGB or linear grey.
void write_linear(const std::filesystem::path& from, const std::filesystem::path& path, bool grey) {
  magick::start();
  Wand wand(NewMagickWand());
  ASSERT_NE(MagickReadImage(wand.get(), from.c_str()), MagickFalse);
  ASSERT_NE(MagickSetImageType(wand.get(), grey ? GrayscaleType : TrueColorType), MagickFalse);
  ASSERT_NE(MagickSetImageGamma(wand.get(), 1.0), MagickFalse);
  write_wand(wand.get(), path, "PNG");
}

// Grey, palette and sRGB images come out exactly as the library decodes them.
TEST_F(LoaderTest, GreyPaletteAndSrgbPixelsAreExportedUnchanged) {
  auto gradient = [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 9),
                 static_cast<std::uint8_t>((x * y) % 251)};
  };
  support::write_image(dir / "rgb.png", 32, 24, gradient);
  support::write_image(dir / "rgb16.png", 32, 24, gradient, "PNG", 16);
  support::write_image(dir / "palette.gif", 32, 24, gradient, "GIF");
  struct Made {
    const char* name;
    const char* format;
    ImageType type;
  };
  for (const Made& m :
       {Made{"grey.png", "PNG", GrayscaleType}, Made{"palette.png", "PNG8", PaletteType}}) {
    magick::start();
    Wand wand(NewMagickWand());
    ASSERT_NE(MagickReadImage(wand.get(), (dir / "rgb.png").c_str()), MagickFalse);
    ASSERT_NE(MagickSetImageType(wand.get(), m.type), MagickFalse);
    write_wand(wand.get(), dir / m.name, m.format);
  }
  struct Case {
    const char* name;
    ColorspaceType space;
  };
  for (const Case& c : {Case{"rgb.png", sRGBColorspace}, Case{"rgb16.png", sRGBColorspace},
                        Case{"palette.gif", sRGBColorspace}, Case{"grey.png", GRAYColorspace},
                        Case{"palette.png", sRGBColorspace}}) {
    SCOPED_TRACE(c.name);
    ColorspaceType decoded = UndefinedColorspace;
    const std::vector<unsigned char> expected = raw_rgba(dir / c.name, &decoded);
    EXPECT_EQ(decoded, c.space);
    EXPECT_EQ(magick::load_full(dir / c.name).pixels, expected);
    EXPECT_EQ(magick::load_fitted(dir / c.name, 100, 100).pixels, expected);
  }
}

// Linear-light RGB and grey are shown as the library's own conversion to sRGB shows them, whole
// and shrunk, not with their linear values read as sRGB (far too dark).
TEST_F(LoaderTest, LinearLightIsShownInSrgb) {
  // Blocks of 16 x 16 pixels, so that a block's middle keeps its colour when shrunk to a quarter.
  const Pixel blocks[3][4] = {{{10, 40, 90}, {200, 30, 120}, {3, 3, 3}, {128, 128, 128}},
                              {{250, 250, 250}, {60, 180, 20}, {0, 0, 0}, {25, 90, 200}},
                              {{90, 10, 5}, {160, 160, 60}, {1, 60, 30}, {255, 255, 255}}};
  support::write_image(dir / "blocks.png", 64, 48,
                       [&](std::int64_t x, std::int64_t y) { return blocks[y / 16][x / 16]; });
  struct Case {
    const char* name;
    bool grey;
    ColorspaceType space;
  };
  for (const Case& c : {Case{"linear.png", false, RGBColorspace},
                        Case{"linear-grey.png", true, LinearGRAYColorspace}}) {
    SCOPED_TRACE(c.name);
    const auto path = dir / c.name;
    write_linear(dir / "blocks.png", path, c.grey);
    const auto reference_path = dir / (std::string("srgb-") + c.name);
    support::run_convert({path.string(), "-colorspace", "sRGB", reference_path.string()});
    ColorspaceType decoded = UndefinedColorspace;
    const std::vector<unsigned char> raw = raw_rgba(path, &decoded);
    ASSERT_EQ(decoded, c.space);
    const std::vector<unsigned char> reference = raw_rgba(reference_path, &decoded);
    ASSERT_EQ(decoded, c.grey ? GRAYColorspace : sRGBColorspace);
    ASSERT_NE(raw, reference);  // the conversion is visible in the fixture

    const magick::Rgba full = magick::load_full(path);
    ASSERT_EQ(full.pixels.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
      ASSERT_NEAR(full.pixels[i], reference[i], 2) << "byte " << i;
    }
    const magick::Rgba fitted = magick::load_fitted(path, 16, 12);
    ASSERT_EQ(fitted.width, 16);
    ASSERT_EQ(fitted.height, 12);
    for (std::int64_t by = 0; by < 3; ++by) {
      for (std::int64_t bx = 0; bx < 4; ++bx) {
        const unsigned char* shown = &fitted.pixels[((by * 4 + 2) * 16 + bx * 4 + 2) * 4];
        const unsigned char* wanted = &reference[((by * 16 + 8) * 64 + bx * 16 + 8) * 4];
        EXPECT_TRUE(near(shown, Pixel{wanted[0], wanted[1], wanted[2]}, 2))
            << bx << "," << by << ": " << int(shown[0]) << " " << int(shown[1]) << " "
            << int(shown[2]) << " for " << int(wanted[0]) << " " << int(wanted[1]) << " "
            << int(wanted[2]);
        EXPECT_EQ(shown[3], 255);
      }
    }
  }
}

// The bytes of a file.
std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A WebP file's size comes from its header alone: a file whose pixel data is cut off still
// reports it (the decode fails only when the preview decodes it), while a damaged or cut
// header, or a size beyond the library's limits, fails as a failed header read does.
TEST_F(LoaderTest, WebpHeaderIsReadWithoutDecoding) {
  auto pattern = [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 2), 60,
                 static_cast<std::uint8_t>(x < 5 ? 128 : 255)};
  };
  support::write_image(dir / "lossy.webp", 80, 61, pattern, "WEBP");
  {
    magick::start();
    Wand wand(NewMagickWand());
    ASSERT_NE(MagickReadImage(wand.get(), (dir / "lossy.webp").c_str()), MagickFalse);
    MagickSetOption(wand.get(), "webp:lossless", "true");
    write_wand(wand.get(), dir / "lossless.webp", "WEBP");
  }
  for (const char* name : {"lossy.webp", "lossless.webp"}) {
    SCOPED_TRACE(name);
    const std::string whole = bytes_of(dir / name);
    ASSERT_GT(whole.size(), 200u);
    const auto cut = dir / (std::string("cut-") + name);
    put_bytes(cut, whole.substr(0, whole.size() / 2));
    for (const auto& path : {dir / name, cut}) {
      const magick::ImageInfo info = magick::ping(path);
      EXPECT_EQ(info.width, 80);
      EXPECT_EQ(info.height, 61);
      EXPECT_EQ(info.format, "WEBP");
    }
    EXPECT_THROW(magick::load_full(cut), magick::MagickError);
    EXPECT_THROW(magick::load_fitted(cut, 40, 40), magick::MagickError);
    EXPECT_EQ(magick::load_full(dir / name).width, 80);
    // Shrunk while decoding: the fitted size, the picture's colours and its transparency.
    const magick::Rgba fitted = magick::load_fitted(dir / name, 40, 40);
    ASSERT_EQ(fitted.width, 40);
    ASSERT_EQ(fitted.height, 31);
    ASSERT_EQ(fitted.pixels.size(), 40u * 31u * 4u);
    EXPECT_TRUE(near(&fitted.pixels[(15 * 40 + 20) * 4], pattern(40, 30), 12));
    EXPECT_NEAR(fitted.pixels[(15 * 40 + 0) * 4 + 3], 128, 6);
    EXPECT_EQ(fitted.pixels[(15 * 40 + 39) * 4 + 3], 255);

    std::string damaged = whole;
    for (std::size_t i = 12; i < 40; ++i) damaged[i] = static_cast<char>(~damaged[i]);
    put_bytes(dir / "damaged.webp", damaged);
    EXPECT_THROW(magick::ping(dir / "damaged.webp"), magick::MagickError);
    put_bytes(dir / "short.webp", whole.substr(0, 24));
    EXPECT_THROW(magick::ping(dir / "short.webp"), magick::MagickError);
  }
  // An animation: its header gives the canvas, and its preview is made from the first frame.
  {
    magick::start();
    Wand frames(NewMagickWand());
    for (const Pixel color : {Pixel{250, 0, 0}, Pixel{0, 0, 250}}) {
      ASSERT_NO_THROW(support::write_solid(dir / "frame.png", 60, 40, color));
      ASSERT_NE(MagickReadImage(frames.get(), (dir / "frame.png").c_str()), MagickFalse);
    }
    ASSERT_NE(MagickSetFormat(frames.get(), "WEBP"), MagickFalse);
    ASSERT_NE(MagickWriteImages(frames.get(), ("WEBP:" + (dir / "anim.webp").string()).c_str(),
                                MagickTrue),
              MagickFalse);
  }
  const std::string anim_bytes = bytes_of(dir / "anim.webp");
  ASSERT_EQ(anim_bytes.substr(12, 4), "VP8X");
  ASSERT_TRUE(anim_bytes[20] & 0x02);  // the animation flag
  const magick::ImageInfo anim = magick::ping(dir / "anim.webp");
  EXPECT_EQ(anim.width, 60);
  EXPECT_EQ(anim.height, 40);
  const magick::Rgba first = magick::load_fitted(dir / "anim.webp", 30, 30);
  ASSERT_EQ(first.width, 30);
  ASSERT_EQ(first.height, 20);
  EXPECT_TRUE(near(&first.pixels[(10 * 30 + 15) * 4], Pixel{250, 0, 0}, 12));

  // An extended header (VP8X) that claims a canvas wider than the width limit.
  std::string vp8x = "WEBPVP8X";
  vp8x += std::string("\x0a\x00\x00\x00\x00\x00\x00\x00", 8);
  const std::uint32_t width = 100000 - 1, height = 10 - 1;
  vp8x += std::string{static_cast<char>(width & 0xff),
                      static_cast<char>((width >> 8) & 0xff),
                      static_cast<char>(width >> 16),
                      static_cast<char>(height),
                      0,
                      0};
  const auto riff_size = static_cast<std::uint32_t>(vp8x.size());
  put_bytes(dir / "wide.webp", "RIFF" + std::string{static_cast<char>(riff_size), 0, 0, 0} + vp8x);
  EXPECT_THROW(magick::ping(dir / "wide.webp"), magick::MagickError);
}

// A red disc on a fully transparent blue background, shrunk for the preview: the blue that no
// one sees must not show at the disc's edge, whether libwebp scales the picture (lossy and
// lossless WebP) or the library does (PNG).
TEST_F(LoaderTest, HiddenColourStaysOutOfShrunkEdges) {
  constexpr int kSize = 240;
  auto disc = [](std::int64_t x, std::int64_t y) {
    const std::int64_t dx = x - kSize / 2, dy = y - kSize / 2;
    return dx * dx + dy * dy < 80 * 80 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 0};
  };
  support::write_webp(dir / "lossy.webp", kSize, kSize, disc, false);
  support::write_webp(dir / "lossless.webp", kSize, kSize, disc, true);
  support::write_image(dir / "disc.png", kSize, kSize, disc);
  // The fixtures do hide blue: a corner pixel, decoded as it is stored.
  {
    int w = 0, h = 0;
    const std::string bytes = bytes_of(dir / "lossy.webp");
    std::uint8_t* full =
        WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &w, &h);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full[3], 0);
    EXPECT_GT(full[2], 200);
    WebPFree(full);
  }
  for (const char* name : {"lossy.webp", "lossless.webp", "disc.png"}) {
    for (const int fit : {60, 77, 150}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(fit));
      const magick::Rgba shown = magick::load_fitted(dir / name, fit, fit);
      ASSERT_EQ(shown.width, fit);
      ASSERT_EQ(shown.height, fit);
      int edge = 0, bleeding = 0;
      std::string first;
      for (std::size_t i = 0; i < shown.pixels.size(); i += 4) {
        const unsigned char* p = &shown.pixels[i];
        if (p[3] == 0) continue;
        if (p[3] < 250) ++edge;
        if (p[2] * 3 >= p[0] && bleeding++ == 0) {
          first = std::to_string(i / 4 % fit) + "," + std::to_string(i / 4 / fit) + ": " +
                  std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
                  " " + std::to_string(p[3]);
        }
      }
      EXPECT_EQ(bleeding, 0) << "first at " << first;
      EXPECT_GT(edge, fit / 2);  // the edge was looked at, not only the solid inside
      const unsigned char* centre = &shown.pixels[((fit / 2) * fit + fit / 2) * 4];
      EXPECT_TRUE(near(centre, Pixel{255, 0, 0}, 8));
      EXPECT_EQ(centre[3], 255);
    }
  }
}

// The text of the reader's failure, or "<read>" when it read the file.
std::string outcome(const std::function<void()>& read) {
  try {
    read();
  } catch (const magick::MagickError& e) {
    return e.what();
  }
  return "<read>";
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Another user of the folder swaps an image's name with a named pipe's, again and again, while
// the files are read: each read either reads the image or refuses the pipe, and none waits on
// the pipe, since the library reads the very descriptor that was checked.
TEST_F(LoaderTest, NameSwappedWithPipeNeverBlocks) {
  namespace fs = std::filesystem;
  const std::pair<const char*, const char*> images[] = {
      {"a.png", "PNG"}, {"b.jpg", "JPEG"}, {"c.webp", "WEBP"}, {"d.png", "GIF"}};
  for (const auto& [name, format] : images) {
    support::write_solid(dir / name, 40, 30, Pixel{10, 120, 200}, format);
    ASSERT_EQ(mkfifo((dir / (std::string(name) + ".pipe")).c_str(), 0644), 0);
  }
  std::atomic<bool> stop = false;
  std::atomic<long> swaps = 0;
  std::thread swapper([&] {
    while (!stop) {
      for (const auto& [name, format] : images) {
        const fs::path image = dir / name;
        const fs::path pipe = dir / (std::string(name) + ".pipe");
        if (renameat2(AT_FDCWD, image.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE) == 0) {
          ++swaps;
        }
      }
    }
  });
  const std::pair<const char*, std::function<void(const fs::path&)>> readers[] = {
      {"ping", [](const fs::path& path) { magick::ping(path); }},
      {"load_fitted", [](const fs::path& path) { magick::load_fitted(path, 20, 20); }},
      {"load_full", [](const fs::path& path) { magick::load_full(path); }},
      {"open", [](const fs::path& path) { magick::WandImage::open(path); }},
  };
  int read = 0, refused = 0;
  {
    const support::Watchdog bound("reading files whose names are swapped with pipes");
    for (int round = 0; round < 60; ++round) {
      for (const auto& [reader, read_file] : readers) {
        for (const auto& [name, format] : images) {
          const fs::path path = dir / name;
          const std::string result = outcome([&] { read_file(path); });
          if (result == "<read>") {
            ++read;
          } else {
            ++refused;
            EXPECT_EQ(result, "unable to open image '" + path.string() + "': not a regular file")
                << reader << " " << name;
          }
        }
      }
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

// The library reads the checked stream under a name of its own; what it says of a file it cannot
// read never names that stand-in.
TEST_F(LoaderTest, ReadErrorsNameTheFileItself) {
  support::write_solid(dir / "whole.png", 40, 30, Pixel{10, 120, 200}, "PNG");
  const std::string png = bytes_of(dir / "whole.png");
  put_bytes(dir / "cut.png", png.substr(0, 60));
  put_bytes(dir / "cut.jpg", std::string("\xff\xd8\xff\xe0", 4) + std::string(40, '\x11'));
  for (const char* name : {"cut.png", "cut.jpg"}) {
    const std::filesystem::path path = dir / name;
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [&] { magick::ping(path); }, [&] { magick::WandImage::open(path); }}) {
      const std::string error = outcome(read);
      EXPECT_NE(error, "<read>") << name;
      EXPECT_FALSE(contains(error, "/dev/null")) << error;
    }
  }
}

// A WebP preview that is shrunk has straight alpha again: a translucent colour keeps its
// colour and its alpha, a pixel half over the translucent colour and half over a fully
// transparent one shows that colour at half the alpha (neither darkened nor tinted by the hidden
// blue), and a pixel over transparent ones alone stays fully transparent.
TEST_F(LoaderTest, ShrunkWebpHasStraightAlpha) {
  const Pixel translucent{200, 100, 50, 100};
  auto halves = [&](std::int64_t x, std::int64_t) {
    return x < 100 ? translucent : Pixel{0, 0, 255, 0};
  };
  struct Case {
    const char* name;
    bool lossless;
    int levels;
  };
  for (const Case& c : {Case{"lossy.webp", false, 10}, Case{"lossless.webp", true, 3}}) {
    SCOPED_TRACE(c.name);
    support::write_webp(dir / c.name, 200, 120, halves, c.lossless);
    // 77 of 200 columns: shown column 38 covers the source's columns 98.7 to 101.3.
    const magick::Rgba shown = magick::load_fitted(dir / c.name, 77, 77);
    ASSERT_EQ(shown.width, 77);
    ASSERT_EQ(shown.height, 46);
    auto at = [&](std::int64_t x) { return &shown.pixels[((23 * 77) + x) * 4]; };
    for (const std::int64_t x : {10, 30}) {
      EXPECT_TRUE(near(at(x), translucent, c.levels)) << x;
      EXPECT_NEAR(at(x)[3], 100, 1) << x;
    }
    const unsigned char* edge = at(38);
    EXPECT_TRUE(near(edge, translucent, c.levels))
        << int(edge[0]) << " " << int(edge[1]) << " " << int(edge[2]);
    EXPECT_NEAR(edge[3], 50, 12);
    for (const std::int64_t x : {45, 76}) EXPECT_EQ(at(x)[3], 0) << x;
  }
}

// A WebP file is read only as far as its RIFF header says, and never further than a picture
// within the library's limits can reach: gigabytes of (sparse) bytes around a small picture
// cost neither the time nor the memory of reading them.
TEST_F(LoaderTest, SparseWebpIsReadOnlyAsFarAsItsHeaderSays) {
  support::write_image(
      dir / "small.webp", 64, 48,
      [](std::int64_t x, std::int64_t y) {
        return Pixel{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5), 90};
      },
      "WEBP");
  const std::string small = bytes_of(dir / "small.webp");
  constexpr off_t kSparse = off_t{6} << 30;
  auto sparse = [&](const char* name, const std::string& start) {
    put_bytes(dir / name, start);
    EXPECT_EQ(truncate((dir / name).c_str(), kSparse), 0) << name;
  };
  // A normal picture, then gigabytes that no header speaks of.
  sparse("tail.webp", small);
  // A header that claims nearly 4 GiB of RIFF data before the same picture's chunks.
  std::string claim = small;
  claim.replace(4, 4, std::string("\xf0\xff\xff\xff", 4));
  sparse("claim.webp", claim);

  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  {
    const support::Watchdog bound("reading sparse WebP files");
    const magick::ImageInfo tail = magick::ping(dir / "tail.webp");
    EXPECT_EQ(tail.width, 64);
    EXPECT_EQ(tail.height, 48);
    EXPECT_EQ(magick::load_fitted(dir / "tail.webp", 32, 32).width, 32);
    EXPECT_EQ(magick::load_full(dir / "tail.webp").width, 64);
    EXPECT_EQ(magick::WandImage::open(dir / "tail.webp").width(), 64);

    const std::string limit = "WebP data length exceeds limit '" + (dir / "claim.webp").string();
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"load_fitted", [&] { magick::load_fitted(dir / "claim.webp", 32, 32); }},
        {"load_full", [&] { magick::load_full(dir / "claim.webp"); }},
        {"open", [&] { magick::WandImage::open(dir / "claim.webp"); }},
    };
    for (const auto& [reader, read] : reads) {
      EXPECT_TRUE(contains(outcome(read), limit)) << reader << ": " << outcome(read);
    }
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // The largest resident size grew by far less than even one gigabyte.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024);

  // A file cut short of its header's length cannot be read.
  put_bytes(dir / "short.webp", small.substr(0, small.size() - 1));
  for (const auto& read : std::initializer_list<std::function<void()>>{
           [&] { magick::load_fitted(dir / "short.webp", 32, 32); },
           [&] { magick::WandImage::open(dir / "short.webp"); }}) {
    EXPECT_EQ(outcome(read), "'" + (dir / "short.webp").string() + "' holds damaged WebP data");
  }
}

// A WebP picture whose size lies beyond the library's area limit is refused by the header read
// and by every decode, before anything is decoded: its header alone is in the file, and the
// failure is the limit's, not the missing data's. An animation is counted by canvas and frames.
TEST_F(LoaderTest, WebpBeyondTheAreaLimitIsRefusedBeforeDecoding) {
  namespace fs = std::filesystem;
  support::write_webp_claim(dir / "vast.webp", 16000, 16000);
  support::write_webp_claim(dir / "fits.webp", 16000, 10);
  // 11000 x 11000 is within the area limit once, not three times.
  support::write_webp_animation(dir / "frames.webp", 11000, 11000, 3);
  support::write_webp_animation(dir / "few.webp", 300, 200, 3);
  const std::pair<const char*, std::function<void(const fs::path&)>> readers[] = {
      {"ping", [](const fs::path& path) { magick::ping(path); }},
      {"load_fitted", [](const fs::path& path) { magick::load_fitted(path, 20, 20); }},
      {"load_full", [](const fs::path& path) { magick::load_full(path); }},
      {"open", [](const fs::path& path) { magick::WandImage::open(path); }},
  };
  const support::Watchdog bound("reading WebP files beyond the area limit");
  for (const auto& [reader, read] : readers) {
    SCOPED_TRACE(reader);
    const std::string area = "image area exceeds limit '";
    EXPECT_EQ(outcome([&] { read(dir / "vast.webp"); }), area + (dir / "vast.webp").string() + "'");
    if (std::string(reader) != "ping") {
      // Within the limits, the made-up data fails as damaged data does.
      EXPECT_FALSE(contains(outcome([&] { read(dir / "fits.webp"); }), "exceeds limit"));
      EXPECT_EQ(outcome([&] { read(dir / "frames.webp"); }),
                area + (dir / "frames.webp").string() + "'");
    }
    EXPECT_EQ(outcome([&] { read(dir / "few.webp"); }), "<read>");
  }
  EXPECT_EQ(magick::ping(dir / "frames.webp").width, 11000);
  EXPECT_EQ(magick::WandImage::open(dir / "few.webp").image_count(), 3u);
}

// Tiny frames on a huge canvas read fine, but the library's WebP encoder would end the process
// on them: writing them as a WebP animation fails with the limit's error instead, while the
// same frames are still written as GIF.
TEST_F(LoaderTest, AnimationOnAHugeCanvasIsNotEncodedAsWebp) {
  support::write_gif_on_screen(dir / "screen.gif", 11000, 11000, 3);
  magick::WandImage gif = magick::WandImage::open(dir / "screen.gif");
  ASSERT_EQ(gif.image_count(), 3u);
  gif.format("webp");
  const std::string error = outcome([&] { gif.save(dir / "out.webp"); });
  EXPECT_EQ(error, "image area exceeds limit '" + (dir / "out.webp").string() + "'");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.webp"));
  gif.format("gif");
  EXPECT_NO_THROW(gif.save(dir / "out.gif"));
  // An animation on a canvas within the limits is written as WebP.
  support::write_gif_on_screen(dir / "small.gif", 300, 200, 3);
  magick::WandImage small = magick::WandImage::open(dir / "small.gif");
  small.format("webp");
  EXPECT_NO_THROW(small.save(dir / "small.webp"));
  EXPECT_EQ(magick::WandImage::open(dir / "small.webp").image_count(), 3u);
}

}  // namespace
