// The working image: argument rules, error texts, operations, frames and safe writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "magick/error.h"
#include "magick/library.h"
#include "magick/wand_image.h"
#include "support/app_driver.h"
#include "support/image_factory.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace {

using magick::MagickError;
using magick::WandImage;
using support::Pixel;

// A fixture that gives each test its own temp folder and the helpers below. Images are meant to be
// locals of the test body: they have to be gone before TearDown counts the library's live objects,
// or the test fails there.
class WandImageTest : public ::testing::Test {
 protected:
  // Runs after the test body has returned and its locals are destroyed, so a count above zero
  // means that a wand outlived its owner. This also covers the calls that threw, since their
  // half-made objects would be counted too.
  void TearDown() override { EXPECT_EQ(magick::live_objects(), 0u); }

  // A w x h PNG whose every pixel encodes its own position, so crops can be checked exactly.
  std::filesystem::path positions(std::int64_t w, std::int64_t h,
                                  std::string_view name = "in.png") {
    const auto path = dir / name;
    // Red holds the column and green the row, each cut to one byte, so positions repeat after 256
    // pixels. The cases that read a pixel back start at column 40 at most and stay clear of that.
    support::write_image(path, w, h, [](std::int64_t x, std::int64_t y) {
      return Pixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
    });
    return path;
  }

  // Turns a throw into text, so that one EXPECT_EQ checks both that the call failed and what it
  // said. A call that succeeds yields "<no error>", which matches no expected message. An
  // exception of another type passes through and fails the test.
  static std::string error_text(const std::function<void()>& run) {
    try {
      run();
    } catch (const MagickError& error) {
      return error.what();
    }
    return "<no error>";
  }

  static std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // The order of a directory listing is unspecified, so names are sorted before they are
    // compared with a literal list. Every entry counts, links and folders too, and that is how the
    // tests notice a leftover temporary file.
    std::sort(names.begin(), names.end());
    return names;
  }

  support::TempDir dir;
};

TEST_F(WandImageTest, BlankCanvasSizeRules) {
  EXPECT_EQ(error_text([] { WandImage::blank(0, 5); }),
            "width=0 must be a natural number greater than 0");
  EXPECT_EQ(error_text([] { WandImage::blank(5, 0); }),
            "height=0 must be a natural number greater than 0");
  EXPECT_EQ(error_text([] { WandImage::blank(-3, 5); }),
            "width=-3 must be a natural number greater than 0");
  // On a 4 x 3 canvas the pixel (3, 2) is the last one, so reading it shows that the fill reached
  // the far corner.
  WandImage image = WandImage::blank(4, 3, "rgb(10, 20, 30)");
  EXPECT_EQ(image.width(), 4);
  EXPECT_EQ(image.height(), 3);
  const magick::Color color = image.pixel(3, 2);
  EXPECT_EQ(color.red_int8(), 10);
  EXPECT_EQ(color.green_int8(), 20);
  EXPECT_EQ(color.blue_int8(), 30);
  // With no colour given the canvas is transparent: in this library's pixel record an opacity of
  // QuantumRange means fully transparent, not fully opaque.
  EXPECT_EQ(WandImage::blank(2, 2).pixel(0, 0).record().opacity, QuantumRange);
  // A canvas beyond the program's size limits fails instead of passing for an image.
  EXPECT_THROW(WandImage::blank(30000, 10, "red"), magick::MagickError);
}

// Crop arguments by edges (absent: not given) and by window.
WandImage::CropArgs edges(std::optional<std::int64_t> left, std::optional<std::int64_t> top,
                          std::optional<std::int64_t> right = std::nullopt,
                          std::optional<std::int64_t> bottom = std::nullopt) {
  WandImage::CropArgs args;
  // Width and height stay unset here. That matters because crop refuses right together with width,
  // and bottom together with height.
  args.left = left, args.top = top, args.right = right, args.bottom = bottom;
  return args;
}
WandImage::CropArgs window(std::int64_t left, std::int64_t top, std::optional<std::int64_t> width,
                           std::optional<std::int64_t> height,
                           std::optional<std::string> gravity = std::nullopt) {
  WandImage::CropArgs args;
  // Right and bottom stay unset, so the size comes from width and height alone. With a gravity,
  // that gravity decides the position.
  args.left = left, args.top = top, args.width = width, args.height = height;
  args.gravity = gravity;
  return args;
}

TEST_F(WandImageTest, CropByEdgesAndWindow) {
  struct Case {
    const char* name;
    std::int64_t w, h;
    WandImage::CropArgs args;
    std::string error;  // empty: succeeds
    // Left and top are the place in the source where the crop must begin, width and height the
    // size of the result. Cases that expect an error leave all four at zero, as they are not read
    // then.
    std::int64_t left = 0, top = 0, width = 0, height = 0;
  };
  const std::string natural = " must be a natural number greater than 0";
  // An absent edge means the image's own edge: left 500 of 500 gives width 500 - 500 = 0. Negative
  // edges are added to the size: -10 of 50 is 40, -5 of 40 is 35, leaving 10 x 5. Gravity splits
  // the spare room and rounds down: (101 - 50) / 2 is 25, and "north" gives (40 - 10) / 2 = 15. A
  // window of 200 on a width of 100 is cut to 100 and starts at 0.
  const Case cases[] = {
      {"edges", 200, 100, edges(10, 20, 110, 70), "", 10, 20, 100, 50},
      {"right equals left", 200, 100, edges(90, 0, 90), "width=0" + natural},
      {"right before left", 200, 100, edges(90, 0, 40), "width=-50" + natural},
      {"right beyond", 500, 10, edges(0, 0, 600), "600 > 500"},
      {"left at bound", 500, 10, edges(500, std::nullopt), "width=0" + natural},
      {"bottom beyond", 50, 40, edges(0, 0, std::nullopt, 41), "41 > 40"},
      {"negative edges count from far side", 50, 40, edges(-10, -5), "", 40, 35, 10, 5},
      {"whole image", 30, 20, edges(0, 0, 30, 20), "", 0, 0, 30, 20},
      {"window", 30, 20, window(3, 4, 5, 6), "", 3, 4, 5, 6},
      {"center odd", 101, 101, window(0, 0, 50, 50, "center"), "", 25, 25, 50, 50},
      {"center wider than image", 100, 100, window(0, 0, 200, 50, "center"), "", 0, 25, 100, 50},
      {"north_west whole", 40, 30, window(0, 0, 40, 30, "north_west"), "", 0, 0, 40, 30},
      {"north", 40, 30, window(0, 0, 10, 10, "north"), "", 15, 0, 10, 10},
      {"north_east", 40, 30, window(0, 0, 10, 10, "north_east"), "", 30, 0, 10, 10},
      {"west", 40, 30, window(0, 0, 10, 10, "west"), "", 0, 10, 10, 10},
      {"east", 40, 30, window(0, 0, 10, 10, "east"), "", 30, 10, 10, 10},
      {"south_west", 40, 30, window(0, 0, 10, 10, "south_west"), "", 0, 20, 10, 10},
      {"south", 40, 30, window(0, 0, 10, 10, "south"), "", 15, 20, 10, 10},
      {"south_east", 40, 30, window(0, 0, 10, 10, "south_east"), "", 30, 20, 10, 10},
      {"forget", 40, 30, window(5, 5, 10, 10, "forget"), "", 0, 0, 10, 10},
      {"static", 40, 30, window(5, 5, 10, 10, "static"), "", 0, 0, 10, 10},
      {"empty gravity", 40, 30, window(0, 0, 10, 10, ""), "", 0, 0, 10, 10},
      {"capital gravity", 40, 30, window(0, 0, 10, 10, "Center"),
       "gravity must be defined in GRAVITY_TYPES, not 'Center'"},
      {"unknown gravity", 40, 30, window(0, 0, 10, 10, "middle"),
       "gravity must be defined in GRAVITY_TYPES, not 'middle'"},
      {"gravity without height", 40, 30, window(0, 0, 10, std::nullopt, "center"),
       "both width and height must be defined with gravity"},
      {"zero window with gravity", 40, 30, window(0, 0, 0, 100, "center"), "width=0" + natural},
      {"right and width", 40, 30,
       [] {
         // Built by hand, since neither edges() nor window() can set right and width at once.
         WandImage::CropArgs a;
         a.right = 5, a.width = 5;
         return a;
       }(),
       "parameters right and width are exclusive each other; use one at a time"},
      {"bottom and height", 40, 30,
       [] {
         WandImage::CropArgs a;
         a.bottom = 5, a.height = 5;
         return a;
       }(),
       "parameters bottom and height are exclusive each other; use one at a time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens a new image, because crop changes the image in place and the next case needs
    // the full size again.
    WandImage image = WandImage::open(positions(c.w, c.h));
    if (!c.error.empty()) {
      EXPECT_EQ(error_text([&] { image.crop(c.args); }), c.error);
      // A refused crop must leave the image as it was, not partly cropped.
      EXPECT_EQ(image.width(), c.w);
      continue;
    }
    image.crop(c.args);
    // The size is asserted, not just expected, so that a wrong crop ends the test before its
    // pixels are compared.
    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), c.height);
    // The first pixel still carries its old position: for the crop from (10, 20) it must read red
    // 10 and green 20.
    const magick::Color corner = image.pixel(0, 0);
    EXPECT_EQ(corner.red_int8(), c.left);
    EXPECT_EQ(corner.green_int8(), c.top);
    // No page offset is left behind.
    std::size_t pw = 0, ph = 0;
    // The offsets start at -1 so that a call that fills nothing in cannot pass the checks for
    // zero.
    ssize_t px = -1, py = -1;
    MagickGetImagePage(image.handle(), &pw, &ph, &px, &py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
  }
}

TEST_F(WandImageTest, ResizeIsExactAndChecked) {
  WandImage image = WandImage::blank(300, 200, "rgb(1, 2, 3)");
  EXPECT_EQ(error_text([&] { image.resize(0, 100); }),
            "width=0 must be a natural number greater than 0");
  EXPECT_EQ(error_text([&] { image.resize(100, 0); }),
            "height=0 must be a natural number greater than 0");
  // Both sides are taken literally and the 3:2 shape is not kept: 300 x 200 becomes a square.
  image.resize(100, 100);
  EXPECT_EQ(image.width(), 100);
  EXPECT_EQ(image.height(), 100);
  // An absent side keeps its present size instead of following the other one, so 100 x 100 becomes
  // 100 x 40.
  image.resize(std::nullopt, 40);
  EXPECT_EQ(image.width(), 100);
  EXPECT_EQ(image.height(), 40);
}

TEST_F(WandImageTest, ExtentGrowsOverBackground) {
  WandImage image = WandImage::blank(4, 4, "rgb(200, 0, 0)");
  // Zero is accepted by extent, unlike by resize, and only a negative size is refused.
  EXPECT_EQ(error_text([&] { image.extent(-1, 5); }), "width=-1 must be a positive integer");
  // A zero side means the present size, so this call leaves the canvas at 4 x 4.
  image.extent(0, 0);
  EXPECT_EQ(image.width(), 4);
  EXPECT_EQ(image.height(), 4);
  // The background colour has to be set before the canvas grows, because the added area is filled
  // with it.
  image.background_color("rgb(0, 0, 250)");
  image.extent(10, std::nullopt);
  EXPECT_EQ(image.width(), 10);
  EXPECT_EQ(image.height(), 4);
  // The old picture stays at the top left; (9, 3) lies in the six columns that were added on the
  // right.
  EXPECT_EQ(image.pixel(0, 0).red_int8(), 200);
  EXPECT_EQ(image.pixel(9, 3).blue_int8(), 250);
}

TEST_F(WandImageTest, CompositeCloneAndTransform) {
  WandImage canvas = WandImage::blank(20, 10, "rgb(0, 0, 0)");
  WandImage stamp = WandImage::blank(5, 5, "rgb(0, 255, 0)");
  WandImage copy = canvas.clone();
  // The 5 x 5 stamp covers columns 15 to 19 and rows 5 to 9, exactly the lower right corner of the
  // 20 x 10 canvas. Column 14 is the nearest one it must not touch.
  canvas.composite(stamp, 15, 5);
  EXPECT_EQ(canvas.pixel(15, 5).green_int8(), 255);
  EXPECT_EQ(canvas.pixel(14, 5).green_int8(), 0);
  EXPECT_EQ(copy.pixel(15, 5).green_int8(), 0);  // the copy is independent
  // A lone number is a width and the height follows the shape: 20 x 10 becomes 10 x 5.
  copy.transform_resize("10");
  EXPECT_EQ(copy.width(), 10);
  EXPECT_EQ(copy.height(), 5);
  // The text ends in two bytes outside ASCII, which are refused with an error of their own before
  // any resizing.
  EXPECT_EQ(error_text([&] { copy.transform_resize("10\xC3\x97"); }),
            "resize must only contain ascii-encodable characters.");
  // Canvas, stamp and copy count one each, so neither composite nor the refused resize left an
  // extra object behind.
  EXPECT_EQ(magick::live_objects(), 3u);
}

TEST_F(WandImageTest, FormatNames) {
  struct Case {
    const char* name;
    std::string error;
    // Null where the name is refused; the loop moves on to the next case before it would read
    // this.
    const char* format;
  };
  // Space, tab and newline around a name are dropped before the lookup, and the error quotes the
  // trimmed name: " xyz " is reported as 'xyz'.
  const Case cases[] = {
      {" png ", "", "PNG"},
      {"JPEG", "", "JPEG"},
      {"\twebp\n", "", "WEBP"},
      {"xyz", "'xyz' is unsupported format", nullptr},
      {" xyz ", "'xyz' is unsupported format", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WandImage image = WandImage::blank(2, 2, "rgb(1, 1, 1)");
    if (!c.error.empty()) {
      EXPECT_EQ(error_text([&] { image.format(c.name); }), c.error);
      continue;
    }
    image.format(c.name);
    EXPECT_EQ(image.image_format(), c.format);
    // The library allocates this string for the caller, so it has to be given back with
    // MagickRelinquishMemory below. After format() the wand's file name is "buffer." plus the
    // format in lower case.
    char* filename = MagickGetFilename(image.handle());
    EXPECT_EQ(std::string(filename),
              "buffer." + std::string(c.format == std::string("PNG")    ? "png"
                                      : c.format == std::string("JPEG") ? "jpeg"
                                                                        : "webp"));
    MagickRelinquishMemory(filename);
  }
}

TEST_F(WandImageTest, PixelReadIndexing) {
  // Steps of 20 and 50 keep each value within a byte (at most 180 and 150) and give each row and
  // column its own value.
  support::write_image(dir / "g.png", 10, 4, [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 50), 0};
  });
  WandImage image = WandImage::open(dir / "g.png");
  struct Case {
    std::int64_t x, y;
    std::string error;
    int red = 0, green = 0;
  };
  // A negative index counts from the far side: x = -1 is column 9, red 9 * 20 = 180, and y = -1 is
  // row 3, green 150. With -11 the sum is 10 - 11 = -1, still below zero, so it is refused. When
  // both are out of range, as in (10, 4), x is reported.
  const Case cases[] = {
      {-1, 0, "", 180, 0},
      {0, 0, "", 0, 0},
      {3, 1, "", 60, 50},
      {9, 3, "", 180, 150},
      {2, -1, "", 40, 150},
      {10, 0, "x must be less than width"},
      {0, 4, "y must be less than height"},
      {-11, 0, "x cannot be less than 0"},
      {0, -5, "y cannot be less than 0"},
      {10, 4, "x must be less than width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    if (!c.error.empty()) {
      EXPECT_EQ(error_text([&] { image.pixel(c.x, c.y); }), c.error);
      continue;
    }
    const magick::Color color = image.pixel(c.x, c.y);
    EXPECT_EQ(color.red_int8(), c.red);
    EXPECT_EQ(color.green_int8(), c.green);
  }
}

TEST_F(WandImageTest, OpenFailures) {
  // A folder with an image's name: the path exists, but it cannot be read as a file.
  std::filesystem::create_directory(dir / "shots.png");
  std::ofstream(dir / "empty.png").close();
  support::write_image(dir / "full.png", 64, 64, [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(x ^ y), 9};
  });
  {
    // The inner block closes the input stream at its end. The output stream is a temporary, closed
    // at the end of its statement, so the cut file is complete on disk before it is opened below.
    std::ifstream in(dir / "full.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  std::ofstream(dir / "notes.png") << "just some words, not an image\n";
  for (const char* name : {"missing.png", "shots.png", "empty.png", "cut.png", "notes.png"}) {
    SCOPED_TRACE(name);
    try {
      WandImage::open(dir / name);
      ADD_FAILURE() << "opened";
    } catch (const MagickError& error) {
      EXPECT_FALSE(std::string(error.what()).empty());
      // The severity is optional, as an error need not come from the library. Where there is one,
      // it must be at least 400, the start of the library's errors; lower values are warnings.
      if (error.severity()) {
        EXPECT_GE(*error.severity(), 400);
      }
    }
  }
}

TEST_F(WandImageTest, ReleaseIsIdempotent) {
  WandImage image = WandImage::blank(3, 3);
  EXPECT_EQ(magick::live_objects(), 1u);
  // The move hands the wand over: the source counts as released and the number of live objects
  // stays at one, so the wand is destroyed only once.
  WandImage moved = std::move(image);
  EXPECT_TRUE(image.released());
  moved.release();
  moved.release();
  EXPECT_TRUE(moved.released());
  EXPECT_EQ(magick::live_objects(), 0u);
  // Using a released image throws instead of passing a dead handle to the library.
  EXPECT_THROW(moved.width(), MagickError);
}

TEST_F(WandImageTest, GifFramesAreCoalescedAndAllChanged) {
  // GIF content under a PNG name takes the several-images path.
  support::write_gif_frames(dir / "anim.png", 40, 20, 3, [](int frame, std::int64_t, std::int64_t) {
    return Pixel{static_cast<std::uint8_t>(frame * 100), 0, 0};
  });
  WandImage image = WandImage::open(dir / "anim.png");
  ASSERT_EQ(image.image_count(), 3u);
  // Each frame goes from 40 x 20 to 20 x 10, and the crop from column 5 to 15 then leaves 10 x 10.
  image.resize(20, 10);
  image.crop(edges(5, 0, 15));
  ASSERT_EQ(image.image_count(), 3u);
  for (ssize_t i = 0; i < 3; ++i) {
    // Width and height are those of the frame the iterator stands on, so it is moved to each frame
    // in turn. Without this the loop would check one frame three times.
    MagickSetIteratorIndex(image.handle(), i);
    EXPECT_EQ(image.width(), 10);
    EXPECT_EQ(image.height(), 10);
  }
  // The iterator still stands on the last frame here, yet all three frames must be written.
  image.save(dir / "out.gif");
  EXPECT_EQ(support::read_image_count(dir / "out.gif"), 3u);
  EXPECT_EQ(support::read_size(dir / "out.gif"), (support::Size{10, 10}));
  image.transform_resize("5");
  EXPECT_EQ(image.image_count(), 3u);
  EXPECT_EQ(image.width(), 5);
}

TEST_F(WandImageTest, SaveOfSeveralImages) {
  support::write_gif_frames(dir / "anim.gif", 8, 6, 2, [](int frame, std::int64_t, std::int64_t) {
    return Pixel{0, static_cast<std::uint8_t>(frame * 200), 0};
  });
  WandImage image = WandImage::open(dir / "anim.gif");
  image.save(dir / "all.gif");
  EXPECT_EQ(support::read_image_count(dir / "all.gif"), 2u);
  // A format that holds one image gets the first one, in exactly the one file named.
  image.save(dir / "one.png");
  EXPECT_EQ(support::read_format(dir / "one.png"), "PNG");
  // The first frame has green 0 and the second 200, so a zero shows which of the two was written.
  EXPECT_EQ(support::read_pixel(dir / "one.png", 0, 0).g, 0);
  // The full listing would show numbered files such as one-0.png, which the library makes when it
  // writes several images to a format for one.
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"all.gif", "anim.gif", "one.png"}));
}

TEST_F(WandImageTest, SaveFormatFollowsChoiceThenExtension) {
  // JPEG content under a .png name, so the format an image came with can be told apart from the
  // one its name suggests.
  support::write_solid(dir / "x.png", 6, 4, Pixel{10, 200, 30}, "JPEG");
  struct Case {
    const char* target;
    const char* chosen;  // nullptr: no format()
    const char* written;
  };
  // A chosen format wins over the extension: "z.png" with "webp" is written as WEBP. With none
  // chosen the extension decides, in upper or lower case. An unknown or missing extension falls
  // back to the format of the content, JPEG here.
  const Case cases[] = {
      {"y.png", nullptr, "PNG"},  {"y.JPG", nullptr, "JPEG"}, {"y.webp", nullptr, "WEBP"},
      {"y.xyz", nullptr, "JPEG"}, {"noext", nullptr, "JPEG"}, {"z.png", "webp", "WEBP"},
      {"z.jpeg", " png ", "PNG"}, {"z.gif", "jpeg", "JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Opened anew for each case, so that a format chosen in one cannot carry over to the next.
    WandImage image = WandImage::open(dir / "x.png");
    EXPECT_EQ(image.image_format(), "JPEG");
    if (c.chosen) image.format(c.chosen);
    image.save(dir / c.target);
    EXPECT_EQ(support::read_format(dir / c.target), c.written);
    EXPECT_EQ(support::read_size(dir / c.target), (support::Size{6, 4}));
  }
}

TEST_F(WandImageTest, SaveWritesNamesLiterally) {
  WandImage image = WandImage::blank(3, 2, "rgb(5, 6, 7)");
  // Several of these names mean something to the library: "%d" is a frame number, "a:" a coder
  // prefix, "@" a list to read and "[0]" a choice of frame.
  const char* names[] = {"img%d.png", "50%.png",   "[exit 3].png", "a:b.png",
                         "-lead.png", "@list.png", "x.png[0]",     "sp ace.png"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    image.save(dir / name);
    EXPECT_EQ(support::read_size(dir / name), (support::Size{3, 2}));
  }
  std::vector<std::string> expected(std::begin(names), std::end(names));
  std::sort(expected.begin(), expected.end());
  // The listing must equal the given names exactly, so a name that was expanded or shortened shows
  // up even if its file could be read back.
  EXPECT_EQ(entries(dir.path()), expected);
}

TEST_F(WandImageTest, SaveReplacesExistingFile) {
  support::write_solid(dir / "t.png", 9, 9, Pixel{1, 1, 1});
  WandImage::blank(2, 3, "rgb(9, 9, 9)").save(dir / "t.png");
  EXPECT_EQ(support::read_size(dir / "t.png"), (support::Size{2, 3}));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"t.png"});
}

TEST_F(WandImageTest, FailedWriteLeavesNoPartialFileAndTargetIntact) {
  support::write_solid(dir / "target.png", 5, 5, Pixel{1, 2, 3});
  const auto before = std::filesystem::file_size(dir / "target.png");
  // A fixed seed gives the same noise on every run. Noise hardly compresses, so about 270000 bytes
  // of pixels (300 * 300 * 3) stay far above the 4096 allowed below.
  std::uint32_t seed = 12345;
  support::write_image(dir / "noise.png", 300, 300, [&](std::int64_t, std::int64_t) {
    seed = seed * 1664525u + 1013904223u;
    return Pixel{static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
                 static_cast<std::uint8_t>(seed >> 8)};
  });
  WandImage image = WandImage::open(dir / "noise.png");
  // A file size limit makes the write fail half way, as a full disk would.
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // Going past the limit raises SIGXFSZ, whose default action ends the process. Ignored, it lets
  // the write return an error that save can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be put back without
  // special rights.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    image.save(dir / "target.png");
  } catch (const MagickError& e) {
    error = e.what();
  }
  // The limit is restored before the signal handler, so no write can meet the small limit while
  // the default action is in force, and before the checks, so their own output is not cut short.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  // The message must name the file the caller asked for.
  EXPECT_NE(error.find("target.png"), std::string::npos) << error;
  EXPECT_EQ(std::filesystem::file_size(dir / "target.png"), before);
  EXPECT_EQ(support::read_size(dir / "target.png"), (support::Size{5, 5}));
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"noise.png", "target.png"}));
}

TEST_F(WandImageTest, WriteIntoMissingFolderFails) {
  WandImage image = WandImage::blank(2, 2);
  try {
    // Save must not create the missing folder; the check after the catch confirms that.
    image.save(dir / "nowhere" / "x.png");
    ADD_FAILURE() << "saved";
  } catch (const MagickError& error) {
    EXPECT_EQ(error.severity(), static_cast<int>(FileOpenError));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

// Run as an ordinary user (root may write any file). A write respects what stands at the
// output path: a file its owner made read-only stays as it is, and a link leads the result to
// the file it points to (through a chain of links, relative ones counting from their own
// folder, and to a file still to be made), in that file's folder, while the links stay.
TEST_F(WandImageTest, SaveRespectsProtectedFilesAndFollowsLinks) {
  namespace fs = std::filesystem;
  const std::optional<support::UserIds> user = support::ordinary_user();
  if (!user) GTEST_SKIP() << "this machine has no ordinary user to run the test as";
  const fs::path out = dir / "out";
  const fs::path elsewhere = dir / "elsewhere";
  // The outer folder comes first and is handed over as well, because the user has to pass through
  // it to reach the two inside.
  for (const fs::path& folder : {dir.path(), out, elsewhere}) {
    fs::create_directories(folder);
    support::hand_over(folder, *user);
  }
  support::write_solid(out / "protected.png", 3, 3, Pixel{1, 2, 3});
  // Replacing a file by a rename needs write permission on its folder only, and the user has that
  // here. The refusal expected below therefore has to come from the mode of the file itself.
  ASSERT_EQ(chmod((out / "protected.png").c_str(), 0444), 0);
  support::write_solid(elsewhere / "old.png", 4, 4, Pixel{});
  ASSERT_EQ(chmod((elsewhere / "old.png").c_str(), 0640), 0);
  // Two links in a row, one relative and one absolute: chain.png leads to middle.png and that to
  // old.png. The relative text counts from the folder "out", not from the current one.
  fs::create_symlink("../elsewhere/middle.png", out / "chain.png");
  fs::create_symlink(elsewhere / "old.png", elsewhere / "middle.png");
  fs::create_symlink("../elsewhere/new.png", out / "dangling.png");
  fs::create_symlink("protected.png", out / "to protected.png");
  // The two links point at each other, so following them has no end and must stop with an error.
  fs::create_symlink("loop b.png", out / "loop a.png");
  fs::create_symlink("loop a.png", out / "loop b.png");
  for (const fs::path& folder : {out, elsewhere}) {
    // Handed over only when everything exists, so that the files and links made above belong to
    // the user as well.
    for (const auto& entry : fs::directory_iterator(folder)) support::hand_over(entry, *user);
  }
  const std::string protected_bytes = support::file_bytes(out / "protected.png");
  const std::vector<std::string> out_entries = entries(out);

  // Has to be a named object: the process acts as the user for as long as it lives, here to the
  // end of the test. The set-up above needs the original rights and so comes first.
  const support::AsUser as_user(*user);
  WandImage image = WandImage::blank(7, 5, "rgb(200, 100, 50)");
  for (const char* name : {"protected.png", "to protected.png"}) {
    // The message names the path that was given, even when the protected file is reached through a
    // link.
    EXPECT_EQ(error_text([&] { image.save(out / name); }),
              "unable to write '" + (out / name).string() + "': Permission denied");
  }
  EXPECT_EQ(
      error_text([&] { image.save(out / "loop a.png"); }),
      "unable to write '" + (out / "loop a.png").string() + "': Too many levels of symbolic links");
  EXPECT_EQ(support::file_bytes(out / "protected.png"), protected_bytes);

  image.save(out / "chain.png");
  image.save(out / "dangling.png");
  // The same names as before: no temporary file was left beside the links.
  EXPECT_EQ(entries(out), out_entries);
  for (const char* name : {"chain.png", "dangling.png", "to protected.png"}) {
    EXPECT_TRUE(fs::is_symlink(out / name)) << name;
  }
  EXPECT_EQ(fs::read_symlink(out / "chain.png"), "../elsewhere/middle.png");
  EXPECT_TRUE(fs::is_symlink(elsewhere / "middle.png"));
  // new.png was made through the dangling link, in the folder of its target, and nothing else was
  // added there.
  EXPECT_EQ(entries(elsewhere), (std::vector<std::string>{"middle.png", "new.png", "old.png"}));
  for (const char* name : {"old.png", "new.png"}) {
    EXPECT_EQ(support::read_size(elsewhere / name), (support::Size{7, 5})) << name;
  }
  // The replaced file keeps its permissions.
  EXPECT_EQ(fs::status(elsewhere / "old.png").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A new file is made as an ordinary create makes it, under the umask that the user set, and the
// write leaves the process's umask as it found it.
TEST_F(WandImageTest, NewFileFollowsTheUmaskWhichStaysAsItWas) {
  // With this mask a plain create gives 0666 less 027, which is 0640, the mode checked at the end.
  const mode_t old_mask = umask(027);
  WandImage::blank(2, 2).save(dir / "new.png");
  // The mask can be read only by setting one, so this call fetches what save left behind and
  // restores the old mask at once, before any check can end the test.
  const mode_t mask_after = umask(old_mask);
  EXPECT_EQ(mask_after, 027u);
  struct stat status {};
  ASSERT_EQ(stat((dir / "new.png").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Run as root, the one user who can hold another user's file: a replaced file is a new file
// (a hard link to the old one keeps the old content) that keeps the old one's owner, group and
// mode, but never a setuid or setgid bit. A user who may not give the file away makes it their
// own instead of failing.
TEST_F(WandImageTest, ReplacedFileKeepsOwnerAndGroupButNoSetIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "not running as root: only root can hold another's file";
  const std::optional<support::UserIds> user = support::ordinary_user();
  if (!user) GTEST_SKIP() << "this machine has no ordinary user to own the files";
  struct Case {
    const char* name;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    mode_t kept;
  };
  // Only the set-id bits (06000) go: 06750 becomes 0750 and 02664 becomes 0664, while the sticky
  // bit in 01640 stays.
  const Case cases[] = {
      {"both bits.png", user->uid, user->gid, 06750, 0750},
      {"group only.png", 0, user->gid, 02664, 0664},
      {"owner only.png", user->uid, 0, 04644, 0644},
      {"sticky.png", user->uid, user->gid, 01640, 01640},
  };
  WandImage image = WandImage::blank(7, 5, "rgb(200, 100, 50)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir / c.name;
    const std::filesystem::path twin = dir / (std::string("twin of ") + c.name);
    support::write_solid(file, 4, 4, Pixel{1, 2, 3});
    // The owner is set before the mode, because a change of owner can clear the set-id bits that
    // the case needs.
    ASSERT_EQ(lchown(file.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    // The twin is a second name for the same file. Had save written into the old file, the twin
    // would change too; unchanged bytes show that a new file took the name.
    std::filesystem::create_hard_link(file, twin);
    const std::string old_bytes = support::file_bytes(file);

    image.save(file);
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, c.uid);
    EXPECT_EQ(status.st_gid, c.gid);
    EXPECT_EQ(status.st_mode & 07777, c.kept);
    EXPECT_EQ(support::read_size(file), (support::Size{7, 5}));
    EXPECT_EQ(support::file_bytes(twin), old_bytes);
  }

  // The ordinary user replaces root's file in their own folder: the owner cannot be kept, so
  // the new file is theirs, with the old mode.
  const std::filesystem::path theirs = dir / "theirs";
  std::filesystem::create_directory(theirs);
  for (const std::filesystem::path& folder : {dir.path(), theirs}) {
    support::hand_over(folder, *user);
  }
  support::write_solid(theirs / "root's.png", 4, 4, Pixel{});
  // Writable by everyone, so the user is allowed to replace it; only keeping root as its owner is
  // out of reach.
  ASSERT_EQ(chmod((theirs / "root's.png").c_str(), 0666), 0);
  {
    // The inner block gives the original rights back before the checks below.
    const support::AsUser as_user(*user);
    image.save(theirs / "root's.png");
  }
  struct stat status {};
  ASSERT_EQ(stat((theirs / "root's.png").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, user->uid);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  EXPECT_EQ(support::read_size(theirs / "root's.png"), (support::Size{7, 5}));
  EXPECT_EQ(entries(theirs), std::vector<std::string>{"root's.png"});
}

// Run as root, whom a link planted by another user would otherwise lead anywhere: in a sticky
// world-writable folder a link is followed only when it is the running user's or belongs to the
// folder's owner, at every link of a chain; a refused link leaves its target as it was and
// nothing new in the folder. Elsewhere, links are followed whoever owns them.
TEST_F(WandImageTest, LinksInStickySharedFoldersAreFollowedOnlyAsTheKernelWould) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) GTEST_SKIP() << "not running as root: only root can plant another's link";
  const std::optional<support::UserIds> user = support::ordinary_user();
  if (!user) GTEST_SKIP() << "this machine has no ordinary user to own the links";
  const uid_t other = user->uid;
  struct Case {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  };
  // Each later row changes what makes the first one fail: the link's owner, the folder's owner,
  // the sticky bit (01777 to 0777) or the write bit for others (01777 to 01775). Each change alone
  // is enough for the link to be followed.
  const Case cases[] = {
      {"planted", 01777, 0, other, false},
      {"own link", 01777, 0, 0, true},
      {"folder owner's link", 01777, other, other, true},
      {"not sticky", 0777, 0, other, true},
      {"not world-writable", 01775, 0, other, true},
  };
  // The targets lie outside the folders under test, so those hold nothing but the link.
  const fs::path outside = dir / "outside";
  fs::create_directory(outside);
  WandImage image = WandImage::blank(7, 5, "rgb(200, 100, 50)");
  // An ASSERT inside this lambda leaves only the lambda, not the test, and needs it to return
  // void.
  auto folder_with_link = [&](const fs::path& folder, mode_t mode, uid_t folder_owner,
                              const fs::path& to, uid_t link_owner) {
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), folder_owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(folder.c_str(), mode), 0);
    fs::create_symlink(to, folder / "out.png");
    // lchown changes the link itself; chown would follow it and change the owner of the target
    // instead.
    ASSERT_EQ(lchown((folder / "out.png").c_str(), link_owner, static_cast<gid_t>(-1)), 0);
  };
  auto check = [&](const fs::path& link, const fs::path& target, bool followed) {
    // Read before the save, since a refused link must leave exactly these bytes.
    const std::string old_bytes = support::file_bytes(target);
    if (followed) {
      image.save(link);
      EXPECT_EQ(support::read_size(target), (support::Size{7, 5}));
    } else {
      EXPECT_EQ(error_text([&] { image.save(link); }),
                "unable to write '" + link.string() + "': Permission denied");
      EXPECT_EQ(support::file_bytes(target), old_bytes);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    // Followed or refused, the link must be the only entry, so a temporary file left beside it
    // would show.
    EXPECT_EQ(entries(link.parent_path()), std::vector<std::string>{"out.png"});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = outside / (std::string(c.name) + ".png");
    support::write_solid(target, 4, 4, Pixel{1, 2, 3});
    folder_with_link(dir / c.name, c.folder_mode, c.folder_owner, target, c.link_owner);
    check(dir / c.name / "out.png", target, c.followed);
  }

  // A chain: the running user's own link leads to one planted in another shared folder.
  SCOPED_TRACE("chain");
  const fs::path target = outside / "chain.png";
  support::write_solid(target, 4, 4, Pixel{1, 2, 3});
  folder_with_link(dir / "second", 01777, 0, target, other);
  // The first link is root's own and may be followed; the second belongs to the other user in
  // root's sticky folder and may not. Checking only the first would let the write through. The
  // error still names the first link, the path that was given.
  folder_with_link(dir / "first", 01777, 0, "../second/out.png", 0);
  check(dir / "first" / "out.png", target, false);
}

}  // namespace
