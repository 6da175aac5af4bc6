// The program's main roads, each driven as a user drives it: pick a folder, set up the panels,
// press "Save All", and look at the files written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/app_driver.h"
#include "support/image_factory.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using support::App;
using support::Pixel;
using support::Reply;
using support::Size;

// A pattern in which every pixel of a small image differs from its neighbours.
Pixel pattern(std::int64_t x, std::int64_t y) {
  return Pixel{static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 3), 77};
}

bool near(const Pixel& a, const Pixel& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The table's size text for a file of `bytes`: KB rounded to two decimals, ties to even, one
// decimal when the second is 0.
std::string size_text(std::uintmax_t bytes) {
  std::uintmax_t hundredths = bytes * 100 / 1024;
  const std::uintmax_t rest = bytes * 100 % 1024;
  if (rest * 2 > 1024 || (rest * 2 == 1024 && hundredths % 2 == 1)) ++hundredths;
  const std::uintmax_t fraction = hundredths % 100;
  std::string text = std::to_string(hundredths / 100) + ".";
  if (fraction % 10 == 0) {
    text += std::to_string(fraction / 10);
  } else {
    text += (fraction < 10 ? "0" : "") + std::to_string(fraction);
  }
  return text + " KB";
}

std::vector<std::string> sorted_names(const fs::path& folder) {
  std::vector<std::string> names = support::listing(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// One program per test, started from a working folder with its resources; the images go in
// `src`, the results in an output folder whose name Tcl or ImageMagick would take apart if it
// were ever put into a script or a file name pattern.
class MainRoad : public ::testing::Test {
 protected:
  MainRoad() : out(saved.path() / "saved [1] $HOME {x} ;%d ~") {
    fs::create_directory(out);
    support::put_resources(work.path());
    app.emplace(work.path(), FERROWYN_BINARY);
  }

  void SetUp() override { ASSERT_TRUE(app->wait_ready()) << app->stderr_text(); }

  void TearDown() override {
    if (app->exited()) return;
    app->close_window();
    EXPECT_EQ(app->wait_exit(), 0);
  }

  void scan() {
    const Reply reply = app->scan(src.path());
    ASSERT_TRUE(reply.ok) << reply.text;
    ASSERT_TRUE(app->preview_shown());
  }

  // Presses "Save All" and expects the run to reach its end.
  void save() {
    const auto before = support::snapshot(src.path());
    const Reply reply = app->save_all(out);
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(app->status_text(), "All images saved successfully in " + out.string());
    EXPECT_EQ(support::snapshot(src.path()), before);
  }

  // A field of a panel box, by the text of its label.
  std::string field(const char* box, const char* label) { return app->field(box, label); }
  std::string toggle(const char* text) { return app->find("TCheckbutton", text); }
  void flip(const char* text) {
    const Reply reply = app->invoke(toggle(text));
    ASSERT_TRUE(reply.ok) << reply.text;
  }

  support::TempDir work, src, saved;
  fs::path out;
  std::optional<App> app;
};

// All boxes off, format "ORIGINAL": the table lists every image, and each is written anew in its
// own format under its own extension, pixels kept.
TEST_F(MainRoad, PlainReEncode) {
  support::write_image(src / "a.png", 40, 30, pattern);
  support::write_solid(src / "b.JPG", 32, 24, Pixel{200, 100, 50}, "JPEG");
  support::write_solid(src / "c.webp", 20, 10, Pixel{10, 220, 30}, "WEBP");
  scan();

  std::vector<std::vector<std::string>> expected;
  for (const std::string& name : support::listing(src.path())) {
    const Size size = support::read_size(src / name);
    expected.push_back({name, std::to_string(size.width) + " x " + std::to_string(size.height),
                        support::read_format(src / name), size_text(fs::file_size(src / name))});
  }
  EXPECT_EQ(app->rows(), expected);
  // The first listed image is previewed, and its full size fills the resize fields.
  const Size first = support::read_size(src / expected.front().front());
  EXPECT_EQ(app->text_of(field("Resize", "Width: ")), std::to_string(first.width));
  EXPECT_EQ(app->text_of(field("Resize", "Height: ")), std::to_string(first.height));

  save();
  EXPECT_EQ(sorted_names(out), (std::vector<std::string>{"a_modificated.png", "b_modificated.JPG",
                                                         "c_modificated.webp"}));
  EXPECT_EQ(support::read_format(out / "a_modificated.png"), "PNG");
  EXPECT_EQ(support::read_size(out / "a_modificated.png"), (Size{40, 30}));
  for (auto [x, y] : {std::pair{0, 0}, {39, 29}, {17, 11}}) {
    EXPECT_EQ(support::read_pixel(out / "a_modificated.png", x, y), pattern(x, y));
  }
  EXPECT_EQ(support::read_format(out / "b_modificated.JPG"), "JPEG");
  EXPECT_EQ(support::read_size(out / "b_modificated.JPG"), (Size{32, 24}));
  EXPECT_TRUE(near(support::read_pixel(out / "b_modificated.JPG", 16, 12), {200, 100, 50}, 6));
  EXPECT_EQ(support::read_format(out / "c_modificated.webp"), "WEBP");
  EXPECT_EQ(support::read_size(out / "c_modificated.webp"), (Size{20, 10}));
  EXPECT_TRUE(near(support::read_pixel(out / "c_modificated.webp", 5, 5), {10, 220, 30}, 12));
}

// Resize to typed numbers; with the aspect switch on the height follows the typed width.
TEST_F(MainRoad, ResizeToTypedWidthKeepingTheAspect) {
  support::write_image(src / "wide.png", 200, 100, pattern);
  scan();
  app->activate("Resize");
  flip("Keep image aspect ratio");
  app->retype(field("Resize", "Width: "), "50");
  EXPECT_EQ(app->text_of(field("Resize", "Height: ")), "25");
  save();
  EXPECT_EQ(sorted_names(out), std::vector<std::string>{"wide_modificated.png"});
  EXPECT_EQ(support::read_size(out / "wide_modificated.png"), (Size{50, 25}));
}

// Resize by a percentage of the numbers in the fields, the scale moved with the arrow keys.
TEST_F(MainRoad, ResizeByPercent) {
  support::write_image(src / "wide.png", 200, 100, pattern);
  scan();
  app->activate("Resize");
  flip("Use percent");
  const std::string scale = app->find_all("TScale", app->box("Resize")).at(0);
  app->press_keys(scale, std::vector<std::string>(75, "Left"));
  // The percentage label shows the scale's new value.
  EXPECT_NO_THROW(app->find("TLabel", "25%", app->box("Resize")));
  save();
  EXPECT_EQ(support::read_size(out / "wide_modificated.png"), (Size{50, 25}));
}

struct GravityCase {
  const char* gravity;
  std::int64_t left, top;  // of the 40 x 30 window in a 100 x 80 image
};

class CropByGravity : public MainRoad, public ::testing::WithParamInterface<GravityCase> {};

// A typed window size placed by a gravity chosen from the list.
TEST_P(CropByGravity, CutsTheWindowAtItsPlace) {
  support::write_image(src / "grid.png", 100, 80, pattern);
  scan();
  app->activate("Crop");
  app->type_text(field("Crop", "Width: "), "40");
  app->type_text(field("Crop", "Height: "), "30");
  app->choose(field("Crop", "Gravity: "), GetParam().gravity);
  save();
  const fs::path result = out / "grid_modificated.png";
  EXPECT_EQ(support::read_size(result), (Size{40, 30}));
  for (auto [x, y] : {std::pair{0, 0}, {39, 29}, {13, 7}}) {
    EXPECT_EQ(support::read_pixel(result, x, y), pattern(GetParam().left + x, GetParam().top + y));
  }
}

INSTANTIATE_TEST_SUITE_P(Gravities, CropByGravity,
                         ::testing::Values(GravityCase{"north_west", 0, 0},
                                           GravityCase{"center", 30, 25},
                                           GravityCase{"south_east", 60, 50}),
                         [](const auto& info) { return std::string(info.param.gravity); });

// "Use sides": the rectangle from Left to Right and from Top to Bottom.
TEST_F(MainRoad, CropBySides) {
  support::write_image(src / "grid.png", 200, 100, [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 2), 9};
  });
  scan();
  app->activate("Crop");
  flip("Use sides");
  app->type_text(field("Crop", "Left: "), "10");
  app->type_text(field("Crop", "Right: "), "110");
  app->type_text(field("Crop", "Top: "), "20");
  app->type_text(field("Crop", "Bottom: "), "70");
  save();
  const fs::path result = out / "grid_modificated.png";
  EXPECT_EQ(support::read_size(result), (Size{100, 50}));
  EXPECT_EQ(support::read_pixel(result, 0, 0), (Pixel{10, 40, 9}));
  EXPECT_EQ(support::read_pixel(result, 99, 49), (Pixel{109, 138, 9}));
}

// Extend to a typed width on a canvas of the typed RGB colour, the image centred on it.
TEST_F(MainRoad, ExtendWithTypedColour) {
  support::write_image(src / "tile.png", 100, 50, pattern);
  scan();
  app->activate("Extend");
  app->type_text(field("Extend", "Width: "), "105");
  flip("Use RBG");
  app->retype(field("Extend", "Red: "), "12");
  app->retype(field("Extend", "Green: "), "200");
  app->retype(field("Extend", "Blue: "), "7");
  app->focus(field("Extend", "Width: "));
  save();
  const fs::path result = out / "tile_modificated.png";
  EXPECT_EQ(support::read_size(result), (Size{105, 50}));
  const Pixel colour{12, 200, 7};
  for (int x : {0, 1, 102, 104}) EXPECT_EQ(support::read_pixel(result, x, 25), colour) << x;
  EXPECT_EQ(support::read_pixel(result, 2, 0), pattern(0, 0));
  EXPECT_EQ(support::read_pixel(result, 101, 49), pattern(99, 49));
}

// Extend both ways on a canvas of the image's most frequent colour.
TEST_F(MainRoad, ExtendWithDominantColour) {
  const Pixel most{30, 60, 90}, corner{250, 250, 0};
  support::write_image(src / "mostly.png", 60, 40, [&](std::int64_t x, std::int64_t y) {
    return x < 20 && y < 10 ? corner : most;
  });
  scan();
  app->activate("Extend");
  flip("Automatic background \n color (slow process)");
  app->choose(field("Extend", "Side: "), "both");
  app->type_text(field("Extend", "Width: "), "80");
  app->type_text(field("Extend", "Height: "), "50");
  save();
  const fs::path result = out / "mostly_modificated.png";
  EXPECT_EQ(support::read_size(result), (Size{80, 50}));
  EXPECT_EQ(support::read_pixel(result, 0, 0), most);
  EXPECT_EQ(support::read_pixel(result, 79, 49), most);
  EXPECT_EQ(support::read_pixel(result, 10, 5), corner);
  EXPECT_EQ(support::read_pixel(result, 69, 44), most);
}

// Extend with both colour switches off: the outermost columns are stretched into the new room.
TEST_F(MainRoad, ExtendByStretchingEdges) {
  const Pixel red{200, 0, 0}, blue{0, 0, 200};
  support::write_image(src / "edges.png", 100, 50, [&](std::int64_t x, std::int64_t y) {
    return x == 0 ? red : x == 99 ? blue : pattern(x, y);
  });
  scan();
  app->activate("Extend");
  app->type_text(field("Extend", "Width: "), "110");
  save();
  const fs::path result = out / "edges_modificated.png";
  EXPECT_EQ(support::read_size(result), (Size{110, 50}));
  for (int x : {0, 4, 5}) EXPECT_TRUE(near(support::read_pixel(result, x, 25), red, 2)) << x;
  for (int x : {104, 105, 109}) EXPECT_TRUE(near(support::read_pixel(result, x, 25), blue, 2)) << x;
  EXPECT_EQ(support::read_pixel(result, 6, 25), pattern(1, 25));
  EXPECT_EQ(support::read_pixel(result, 103, 0), pattern(98, 0));
}

struct FormatCase {
  const char* choice;
  const char* extension;
};

class FormatConversion : public MainRoad, public ::testing::WithParamInterface<FormatCase> {};

// A format chosen from the list: every image is written in it, under its lower-case name.
TEST_P(FormatConversion, WritesEveryImageInTheChosenFormat) {
  support::write_solid(src / "photo.JPG", 30, 20, Pixel{90, 140, 190}, "JPEG");
  support::write_image(src / "shot.png", 24, 16, pattern);
  scan();
  app->choose(app->field("Save All", "Format: "), GetParam().choice);
  save();
  const std::string ext = GetParam().extension;
  EXPECT_EQ(sorted_names(out),
            (std::vector<std::string>{"photo_modificated" + ext, "shot_modificated" + ext}));
  EXPECT_EQ(support::read_format(out / ("photo_modificated" + ext)), GetParam().choice);
  EXPECT_EQ(support::read_format(out / ("shot_modificated" + ext)), GetParam().choice);
  EXPECT_EQ(support::read_size(out / ("photo_modificated" + ext)), (Size{30, 20}));
  EXPECT_EQ(support::read_size(out / ("shot_modificated" + ext)), (Size{24, 16}));
  EXPECT_TRUE(near(support::read_pixel(out / ("shot_modificated" + ext), 12, 8), pattern(12, 8),
                   GetParam().choice == std::string("PNG") ? 0 : 16));
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatConversion,
                         ::testing::Values(FormatCase{"PNG", ".png"}, FormatCase{"JPEG", ".jpeg"},
                                           FormatCase{"WEBP", ".webp"}),
                         [](const auto& info) { return std::string(info.param.choice); });

struct SafeNameCase {
  const char* what;
  bool safe;
  std::vector<std::string> written;  // sorted
};

class SafeNames : public MainRoad, public ::testing::WithParamInterface<SafeNameCase> {};

// With "Safe name" on, accented letters of the table become plain and blanks become "_", in
// the base name and in the suffix; other letters stay. Off, the names are kept as they are.
TEST_P(SafeNames, NamesTheResults) {
  support::write_solid(src / "Café au lait.JPG", 12, 10, Pixel{120, 80, 40}, "JPEG");
  support::write_image(src / "Ñandú ü.png", 12, 10, pattern);
  scan();
  std::vector<std::string> listed;
  for (const auto& row : app->rows()) listed.push_back(row.at(0));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Café au lait.JPG", "Ñandú ü.png"}));
  app->paste_over(app->field("Save All", "Filename suffix: "), " mit Größe");
  if (!GetParam().safe) flip("Safe name");
  save();
  EXPECT_EQ(sorted_names(out), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Switch, SafeNames,
    ::testing::Values(
        SafeNameCase{"On", true, {"Cafe_au_lait_mit_Große.JPG", "Nandu_u_mit_Große.png"}},
        SafeNameCase{"Off", false, {"Café au lait mit Größe.JPG", "Ñandú ü mit Größe.png"}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
