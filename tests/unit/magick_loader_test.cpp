// The image loader: header probing, fitted decoding and RGBA export.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "magick/error.h"
#include "magick/library.h"
#include "magick/loader.h"
#include "magick/wand_image.h"
#include "support/image_factory.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace {

using support::Pixel;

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
  EXPECT_EQ(full.pixels, fitted.pixels);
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

}  // namespace
