// The "Save All" run: what it writes, under which names, in which format, and where it stops.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/naming.h"
#include "magick/library.h"
#include "support/app_driver.h"
#include "support/editor_fixture.h"
#include "support/image_factory.h"
#include "support/keys.h"
#include "support/magick_cli.h"
#include "support/more_images.h"
#include "support/ordinary_user.h"
#include "support/watchdog.h"

namespace {

using support::Pixel;

// A directory iterator gives entries in no fixed order, so the names are sorted before tests
// compare them with a complete expected list. The order is that of raw characters, which puts
// upper case before lower case. The folder has to exist, as opening an iterator on a missing one
// throws.
std::vector<std::string> listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SaveAll : public support::EditorFixture {
 protected:
  void SetUp() override {
    build();
    // Failing runs end as background errors; keep them for the test to read.
    interp.eval("set ::errors {}; proc bgerror {msg} { lappend ::errors $msg }");
  }
  std::vector<std::string> errors() {
    std::vector<std::string> texts;
    for (const tk::Obj& e : interp.get_var("errors").elements()) texts.push_back(e.str());
    return texts;
  }
  // Runs "Save All" into a new folder and returns the names written there.
  std::vector<std::string> save_names() {
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    save_to(out.path());
    return listing(out.path());
  }
  void set_format(const std::string& text) { paste_text(*editor->format_option, text); }
  // Switches the resize box on at width x height.
  void resize_to(std::int64_t width, std::int64_t height) {
    if (!editor->resize_frame->is_activated()) click(editor->resize_frame->checkbutton);
    paste_text(editor->resize_modificator->resize_width_entry, std::to_string(width));
    paste_text(editor->resize_modificator->resize_height_entry, std::to_string(height));
  }
  // Switches the extend box on to extend both sides to width x height, with the typed colour
  // rgb(12, 200, 7) for the new borders; the side is chosen from its list, the size typed.
  void extend_both_to(const std::string& width, const std::string& height) {
    click(editor->extend_frame->checkbutton);
    ferrowyn::Extend& extend = *editor->extend_modificator;
    extend.extend_side_entry.current(2);  // "both", chosen from the list
    interp.call({"event", "generate", extend.extend_side_entry.path(), "<<ComboboxSelected>>"});
    support::type_text(extend.extend_width_entry, width);
    support::type_text(extend.extend_height_entry, height);
    click(extend.use_input_background_color_checkbox);
    paste_text(extend.red_entry, "12");
    paste_text(extend.green_entry, "200");
    paste_text(extend.blue_entry, "7");
  }

  support::TempDir out;
};

TEST_F(SaveAll, NothingHappensWithoutAScan) {
  save_to(out.path());
  // With nothing scanned the run stops before it asks for a folder.
  EXPECT_EQ(chooser_calls(), 0);
  EXPECT_EQ(status_text(), "No image to display");
  EXPECT_TRUE(listing(out.path()).empty());
}

TEST_F(SaveAll, CancelledChooserBlanksThePreviewAndWritesNothing) {
  support::write_solid(files / "a.png", 5, 5, Pixel{1, 2, 3});
  scan(files.path());
  ASSERT_TRUE(preview_shown());
  // An empty path stands for a cancelled folder dialog.
  save_to("");
  // The count covers the whole test: one call for the scan and one for the save.
  EXPECT_EQ(chooser_calls(), 2);
  EXPECT_FALSE(preview_shown());
  EXPECT_EQ(status_text(), "");
  EXPECT_EQ(listing(files.path()), std::vector<std::string>{"a.png"});
  EXPECT_EQ(shown_rows().size(), 1u);
}

TEST_F(SaveAll, ThreeFilesShowProgressThroughRedrawsAndAreReencoded) {
  support::write_solid(files / "one.png", 10, 8, Pixel{255, 0, 0});
  // The upper-case extension is deliberate: the output must keep the spelling "JPG" while its
  // content is read back as JPEG.
  support::write_solid(files / "two.JPG", 12, 6, Pixel{0, 255, 0}, "JPEG");
  support::write_solid(files / "three.webp", 9, 7, Pixel{0, 0, 255}, "WEBP");
  scan(files.path());
  // Each forced redraw records what the preview label says at that moment.
  std::vector<std::string> seen;
  // The callback writes into `seen`, so both must outlive the trace that calls it; the trace is
  // removed further down while they still exist.
  tk::Command probe(interp, [&](const tk::Args&) {
    seen.push_back(status_text());
    return tk::Obj();
  });
  // A "leave" trace fires when the Tcl command `update` has finished, so the text is recorded
  // after the redraw, not before it.
  interp.call({"trace", "add", "execution", "update", "leave", probe.name()});
  EXPECT_EQ(save_names(), (std::vector<std::string>{"one_modificated.png", "three_modificated.webp",
                                                    "two_modificated.JPG"}));
  interp.call({"trace", "remove", "execution", "update", "leave", probe.name()});
  // The cleared preview, then one progress text per file, each drawn by a forced redraw.
  const auto first = std::find(seen.begin(), seen.end(), "processing of 1 / 3 ...");
  // Redraws before the first progress text are not counted exactly, so the test looks for that
  // text and works from there. These three checks make the reads at first - 1, first + 1 and first
  // + 2 valid.
  ASSERT_NE(first, seen.end());
  ASSERT_NE(first, seen.begin());
  ASSERT_GE(seen.end() - first, 3);
  EXPECT_EQ(*(first - 1), "");
  EXPECT_EQ(*(first + 1), "processing of 2 / 3 ...");
  EXPECT_EQ(*(first + 2), "processing of 3 / 3 ...");
  EXPECT_EQ(status_text(), "All images saved successfully in " + out.path().string());
  EXPECT_EQ(support::read_format(out / "two_modificated.JPG"), "JPEG");
  EXPECT_EQ(support::read_format(out / "three_modificated.webp"), "WEBP");
  EXPECT_EQ(support::read_size(out / "one_modificated.png").width, 10);
  EXPECT_TRUE(errors().empty());
}

TEST_F(SaveAll, OutputNamesFollowSuffixSafeNameAndFormat) {
  // One row gives a source name, the three settings and the expected file name and content format.
  // "ORIGINAL" in any case keeps the source extension as spelled; a named format becomes the
  // extension in lower case, so JPEG gives ".jpeg".
  struct Case {
    const char* source;
    const char* suffix;
    bool safe;
    const char* format;
    const char* written;
    const char* written_format;
  };
  // With safe names on, blanks turn into underscores and accents are dropped, in the suffix too:
  // "a" with " mit Größe" gives "a_mit_Große", where ß stays. The split is at the last dot, so
  // "archive.tar.png" keeps "archive.tar", while ".png" counts as a base name without extension
  // and takes the suffix at its end. The last row shows brackets, dollar and percent signs passing
  // through untouched.
  const Case cases[] = {
      {"Café au lait.JPG", "_modificated", true, "ORIGINAL", "Cafe_au_lait_modificated.JPG",
       "JPEG"},
      {"Café au lait.JPG", "_modificated", false, "ORIGINAL", "Café au lait_modificated.JPG",
       "JPEG"},
      {"a.png", " mit Größe", true, "ORIGINAL", "a_mit_Große.png", "PNG"},
      {"photo.JPG", "_modificated", true, "PNG", "photo_modificated.png", "PNG"},
      {"photo.png", "_modificated", true, "JPEG", "photo_modificated.jpeg", "JPEG"},
      {"photo.png", "_x", true, "Original", "photo_x.png", "PNG"},
      {"photo.png", "_x", true, "tiff", "photo_x.tiff", "TIFF"},
      {"photo.png", "_x", true, "WebP", "photo_x.webp", "WEBP"},
      {".png", "_modificated", true, "ORIGINAL", ".png_modificated", "PNG"},
      {"archive.tar.png", "_modificated", true, "ORIGINAL", "archive.tar_modificated.png", "PNG"},
      {"[x] $y {z} 50%d.png", "_%s", false, "ORIGINAL", "[x] $y {z} 50%d_%s.png", "PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // A new folder for each case leaves one file to scan, so one output name is expected.
    support::TempDir source;
    support::write_solid(source / c.source, 6, 4, Pixel{20, 40, 60},
                         std::string(c.source).ends_with(".JPG") ? "JPEG" : "PNG");
    scan(source.path());
    paste_text(*editor->filename_entry, c.suffix);
    // The editor is the same for all cases and the checkbox keeps its state, so it is clicked just
    // when the state differs from the wanted one.
    if (editor->safename_checkbox->instate("selected") != c.safe) click(*editor->safename_checkbox);
    set_format(c.format);
    EXPECT_EQ(save_names(), std::vector<std::string>{c.written});
    EXPECT_EQ(support::read_format(out / c.written), c.written_format);
  }
}

TEST_F(SaveAll, UnknownFormatEndsTheRunBeforeAnythingIsWritten) {
  support::write_solid(files / "a.png", 6, 4, Pixel{});
  support::write_solid(files / "b.png", 6, 4, Pixel{});
  scan(files.path());
  set_format("xyz");
  EXPECT_TRUE(save_names().empty());
  // The progress text is set before the file is converted, so it still names file 1 after the
  // failure, and file 2 was not begun.
  EXPECT_EQ(status_text(), "processing of 1 / 2 ...");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], "'xyz' is unsupported format");
  // An aborted run must release its images as a finished one does.
  EXPECT_EQ(magick::live_objects(), 0u);
}

TEST_F(SaveAll, SourceFolderAsOutputWithEmptySuffixOverwritesEachSource) {
  support::write_solid(files / "a.png", 6, 4, Pixel{1, 1, 1});
  support::write_solid(files / "b.JPG", 6, 4, Pixel{2, 2, 2}, "JPEG");
  scan(files.path());
  // Without a suffix the output name equals the source name, so saving into the source folder
  // replaces the files.
  paste_text(*editor->filename_entry, "");
  click(editor->resize_frame->checkbutton);
  paste_text(editor->resize_modificator->resize_width_entry, "3");
  paste_text(editor->resize_modificator->resize_height_entry, "2");
  save_to(files.path());
  EXPECT_EQ(listing(files.path()), (std::vector<std::string>{"a.png", "b.JPG"}));
  // The names alone cannot show that anything was rewritten; the change from 6 x 4 to 3 x 2 does.
  EXPECT_EQ(support::read_size(files / "a.png").width, 3);
  EXPECT_EQ(support::read_size(files / "b.JPG").height, 2);
  EXPECT_EQ(support::read_format(files / "b.JPG"), "JPEG");
}

TEST_F(SaveAll, SafeNamesThatCollideLeaveTheLaterFile) {
  support::write_solid(files / "é.png", 5, 5, Pixel{200, 0, 0});
  support::write_solid(files / "e.png", 5, 5, Pixel{0, 200, 0});
  scan(files.path());
  EXPECT_EQ(save_names(), std::vector<std::string>{"e_modificated.png"});
  // The test does not assume a scan order. It asks which file came last and expects that one's
  // colour: red 0 for "e.png", 200 for "é.png". PNG is lossless, so the values compare exactly.
  const std::string last = editor->image_files.back().filename().string();
  const Pixel got = support::read_pixel(out / "e_modificated.png", 0, 0);
  EXPECT_EQ(got.r, last == "e.png" ? 0 : 200);
}

TEST_F(SaveAll, FailuresEndTheRunAtTheFailingFile) {
  support::write_solid(files / "a.png", 20, 10, Pixel{});
  support::write_solid(files / "b.png", 20, 10, Pixel{});
  scan(files.path());
  const std::string first = editor->image_files.front().filename().string();

  // Resize height 0.
  click(editor->resize_frame->checkbutton);
  paste_text(editor->resize_modificator->resize_height_entry, "0");
  EXPECT_TRUE(save_names().empty());
  EXPECT_EQ(status_text(), "processing of 1 / 2 ...");
  // Switched off again so that the next run fails for its own reason.
  click(editor->resize_frame->checkbutton);

  // Crop by gravity with no size typed.
  click(editor->corp_frame->checkbutton);
  EXPECT_TRUE(save_names().empty());
  EXPECT_EQ(status_text(), "processing of 1 / 2 ...");
  click(editor->corp_frame->checkbutton);

  // The second file removed after the scan: the first is written.
  const std::filesystem::path second = editor->image_files.back();
  std::filesystem::remove(second);
  std::vector<std::string> written = save_names();
  EXPECT_EQ(written, std::vector<std::string>{ferrowyn::split_extension(first).base_name +
                                              "_modificated.png"});
  EXPECT_EQ(status_text(), "processing of 2 / 2 ...");
  // One error for each of the three failing runs in this test.
  EXPECT_EQ(errors().size(), 3u);
  EXPECT_EQ(magick::live_objects(), 0u);
}

// A named pipe that takes a scanned file's place ends the run at that file at once, with the
// file's path in the error; the window goes on answering.
TEST_F(SaveAll, NamedPipeMadeAfterTheScanEndsTheRunAtItsFile) {
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    support::write_solid(files / name, 8, 8, Pixel{});
  }
  scan(files.path());
  const std::filesystem::path pipe = editor->image_files[1];
  std::filesystem::remove(pipe);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  std::vector<std::string> written;
  {
    const support::Watchdog bound("a Save All run over a named pipe");
    written = save_names();
  }
  const std::string first =
      ferrowyn::split_extension(editor->image_files[0].filename().string()).base_name;
  EXPECT_EQ(written, std::vector<std::string>{first + "_modificated.png"});
  EXPECT_EQ(status_text(), "processing of 2 / 3 ...");
  EXPECT_EQ(errors(), std::vector<std::string>{"unable to open image '" + pipe.string() +
                                               "': not a regular file"});
  EXPECT_EQ(magick::live_objects(), 0u);
  // Still usable: another scan previews, and selecting a row previews it.
  support::TempDir other;
  support::write_solid(other / "fine.png", 9, 7, Pixel{});
  scan(other.path());
  EXPECT_TRUE(preview_shown());
  EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(), "9");
}

// As an ordinary user (root may write any file): an output file that its owner made read-only
// is not replaced and ends the run with the permission error; an output path that is a link
// keeps the link, and the file it points to holds the result.
TEST_F(SaveAll, WritesRespectProtectedFilesAndFollowLinks) {
  const std::optional<support::UserIds> user = support::ordinary_user();
  if (!user) GTEST_SKIP() << "this machine has no ordinary user to run the test as";
  support::TempDir elsewhere, protected_sources;
  for (const std::filesystem::path& folder :
       {files.path(), protected_sources.path(), out.path(), elsewhere.path()}) {
    support::hand_over(folder, *user);
  }
  support::write_solid(files / "linked.png", 12, 9, Pixel{1, 2, 3});
  support::write_solid(protected_sources / "kept.png", 5, 5, Pixel{});
  const std::filesystem::path link = out / "linked_modificated.png";
  std::filesystem::create_symlink("../" + elsewhere.path().filename().string() + "/target.png",
                                  link);
  support::hand_over(link, *user);
  const std::filesystem::path kept = out / "kept_modificated.png";
  { std::ofstream(kept) << "old"; }
  support::hand_over(kept, *user);
  ASSERT_EQ(chmod(kept.c_str(), 0444), 0);

  scan(files.path());
  {
    const support::AsUser as_user(*user);
    save_to(out.path());
  }
  EXPECT_EQ(status_text(), "All images saved successfully in " + out.path().string());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(support::read_size(elsewhere / "target.png"), (support::Size{12, 9}));
  EXPECT_EQ(support::read_pixel(link, 0, 0), (Pixel{1, 2, 3}));

  scan(protected_sources.path());
  {
    const support::AsUser as_user(*user);
    save_to(out.path());
  }
  EXPECT_EQ(status_text(), "processing of 1 / 1 ...");
  EXPECT_EQ(errors(),
            std::vector<std::string>{"unable to write '" + kept.string() + "': Permission denied"});
  EXPECT_EQ(support::file_bytes(kept), "old");
  EXPECT_EQ(listing(out.path()),
            (std::vector<std::string>{"kept_modificated.png", "linked_modificated.png"}));
  EXPECT_EQ(listing(elsewhere.path()), std::vector<std::string>{"target.png"});
}

TEST_F(SaveAll, CropBySidesKeepsTheRectangle) {
  // Each pixel holds its own position, red for x and green for y, so a cropped pixel tells where
  // it came from. Both sides stay below 256 to fit a byte.
  support::write_image(files / "p.png", 200, 100, [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
  });
  scan(files.path());
  click(editor->corp_frame->checkbutton);
  // Switches the crop from gravity to the four sides.
  click(editor->corp_modificator->corp_direction_checkbox);
  paste_text(editor->corp_modificator->corp_left_entry, "10");
  paste_text(editor->corp_modificator->corp_right_entry, "110");
  paste_text(editor->corp_modificator->corp_top_entry, "20");
  paste_text(editor->corp_modificator->corp_bottom_entry, "70");
  ASSERT_EQ(save_names(), std::vector<std::string>{"p_modificated.png"});
  const auto size = support::read_size(out / "p_modificated.png");
  // Right and bottom are exclusive: 110 - 10 = 100 and 70 - 20 = 50.
  EXPECT_EQ(size.width, 100);
  EXPECT_EQ(size.height, 50);
  // Both corners and the centre: output pixel (99, 49) must come from source pixel (109, 69).
  for (auto [x, y] : {std::pair{0, 0}, std::pair{99, 49}, std::pair{50, 25}}) {
    const Pixel p = support::read_pixel(out / "p_modificated.png", x, y);
    EXPECT_EQ(p.r, 10 + x);
    EXPECT_EQ(p.g, 20 + y);
  }
}

TEST_F(SaveAll, ResizeCropAndExtendRunInThatOrder) {
  // A picture with no two pixels alike, so that any other order of the steps shows.
  const auto source = files / "p.png";
  support::write_image(source, 100, 70, [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(2 * x + y), static_cast<std::uint8_t>(3 * y),
                 static_cast<std::uint8_t>(255 - x)};
  });
  scan(files.path());
  click(editor->resize_frame->checkbutton);
  paste_text(editor->resize_modificator->resize_width_entry, "80");
  paste_text(editor->resize_modificator->resize_height_entry, "60");
  click(editor->corp_frame->checkbutton);
  ferrowyn::Corp& corp = *editor->corp_modificator;
  paste_text(corp.gravity_entry, "south_east");
  support::type_text(corp.corp_width_entry, "60");
  support::type_text(corp.corp_height_entry, "40");
  extend_both_to("70", "51");
  ASSERT_EQ(save_names(), std::vector<std::string>{"p_modificated.png"});
  EXPECT_TRUE(errors().empty());

  // The same steps by ImageMagick's command line: resized to exactly 80 x 60, the 60 x 40 window
  // at the bottom right cut out, laid centred on a 70 x 51 canvas of the typed colour, written at
  // the source's 8 bits.
  const auto reference = out / "reference.png";
  support::run_convert({"-size", "70x51", "xc:rgb(12,200,7)", "(", source.string(), "-resize",
                        "80x60!", "-crop", "60x40+20+20", "+repage", ")", "-geometry", "+5+5",
                        "-composite", "-depth", "8", reference.string()});
  const support::Pixels16 expected = support::read_pixels16(reference);
  const support::Pixels16 written = support::read_pixels16(out / "p_modificated.png");
  ASSERT_EQ(written.width, 70);
  ASSERT_EQ(written.height, 51);
  EXPECT_TRUE(written.pixels == expected.pixels);
}

// PNGs that declare linear light (a gamma of 1.0), in colour and in grey. Saved without any
// modification they keep their linear values, colour space and gamma; extended, picture and new
// borders are written in sRGB, the picture in the colours that the library's own conversion
// gives it, so that it and its borders look as the source does.
TEST_F(SaveAll, LinearLightIsExtendedInSrgbAndOtherwiseKept) {
  auto picture = [](std::int64_t x, std::int64_t y) {
    return Pixel{static_cast<std::uint8_t>(40 + 3 * x), static_cast<std::uint8_t>(200 - 4 * y),
                 static_cast<std::uint8_t>(90 + x + y)};
  };
  support::write_image(out / "picture.png", 60, 40, picture);
  struct Case {
    const char* name;
    const char* space_name;
    ColorspaceType space;
  };
  const Case cases[] = {{"linear.png", "RGB", RGBColorspace},
                        {"grey.png", "LinearGray", LinearGRAYColorspace}};
  for (const Case& c : cases) {
    support::run_convert(
        {(out / "picture.png").string(), "-colorspace", c.space_name, (files / c.name).string()});
    ASSERT_EQ(support::read_colour_tags(files / c.name).space, c.space) << c.name;
  }
  scan(files.path());
  ASSERT_EQ(save_names(),
            (std::vector<std::string>{"grey_modificated.png", "linear_modificated.png"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto written = out / (std::filesystem::path(c.name).stem().string() + "_modificated.png");
    const support::ColourTags tags = support::read_colour_tags(written);
    EXPECT_EQ(tags.space, c.space);
    EXPECT_DOUBLE_EQ(tags.gamma, 1.0);
    EXPECT_TRUE(support::read_pixels16(written).pixels ==
                support::read_pixels16(files / c.name).pixels);
  }

  extend_both_to("70", "50");
  ASSERT_EQ(save_names().size(), 2u);
  EXPECT_TRUE(errors().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reference = files / (std::string("srgb-") + c.name);
    support::run_convert(
        {(files / c.name).string(), "-colorspace", "sRGB", "-depth", "16", reference.string()});
    const support::Pixels16 wanted = support::read_pixels16(reference);
    const auto written = out / (std::filesystem::path(c.name).stem().string() + "_modificated.png");
    EXPECT_EQ(support::read_colour_tags(written).space, sRGBColorspace);
    const support::Pixels16 pixels = support::read_pixels16(written);
    ASSERT_EQ(pixels.width, 70);
    ASSERT_EQ(pixels.height, 50);
    int off = 0;
    for (std::int64_t y = 0; y < 50; ++y) {
      for (std::int64_t x = 0; x < 70; ++x) {
        const support::Pixel16& p = pixels.at(x, y);
        const bool body = x >= 5 && x < 65 && y >= 5 && y < 45;
        const support::Pixel16 w =
            body ? wanted.at(x - 5, y - 5) : support::Pixel16{12 * 257, 200 * 257, 7 * 257};
        const int levels = body ? 3 * 257 : 0;
        if (std::abs(p.r - w.r) > levels || std::abs(p.g - w.g) > levels ||
            std::abs(p.b - w.b) > levels) {
          if (off++ < 3) {
            ADD_FAILURE() << x << "," << y << ": " << p.r << " " << p.g << " " << p.b << " for "
                          << w.r << " " << w.g << " " << w.b;
          }
        }
      }
    }
    EXPECT_EQ(off, 0);
  }
}

// A photo-like picture: smooth gradients, waves of several lengths, fine stripes and noise, so
// that a decoder that skips detail shows it.
Pixel photo_pixel(std::int64_t x, std::int64_t y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x * 73856093) ^ static_cast<std::uint32_t>(y * 19349663);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  const double grain = static_cast<double>(h >> 28) - 8;
  const double r = 40 + 150.0 * static_cast<double>(x) / 4000 + 30 * std::sin(x / 37.0) + grain;
  const double g = 60 + 120.0 * static_cast<double>(y) / 3000 + 25 * std::sin((x + y) / 11.0);
  const double b = 128 + 60 * std::sin(x / 5.0) * std::cos(y / 7.0) + ((x / 3 + y / 3) % 2) * 20;
  const auto channel = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  };
  return Pixel{channel(r), channel(g), channel(b)};
}

// Peak signal-to-noise ratio of the colour channels of two images of one size, in dB.
double psnr(const support::Pixels16& a, const support::Pixels16& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    for (auto [p, q] :
         {std::pair{a.pixels[i].r, b.pixels[i].r}, std::pair{a.pixels[i].g, b.pixels[i].g},
          std::pair{a.pixels[i].b, b.pixels[i].b}}) {
      const double d = (static_cast<double>(p) - q) / 65535.0;
      sum += d * d;
    }
  }
  const double mse = sum / (3.0 * static_cast<double>(a.pixels.size()));
  return mse == 0 ? INFINITY : 10 * std::log10(1 / mse);
}

// What the run writes for `source` resized to width x height when the file is decoded whole, as
// PNG, read back.
support::Pixels16 full_decode_result(const std::filesystem::path& source, std::int64_t width,
                                     std::int64_t height, const std::filesystem::path& folder) {
  magick::WandImage image = magick::WandImage::open(source);
  image.resize(width, height);
  image.format("png");
  const std::filesystem::path written = folder / "full_decode.png";
  image.save(written);
  return support::read_pixels16(written);
}

// A camera-sized JPEG that the resize brings to a quarter of each side (and JPEG content under a
// PNG name, since the content decides): exactly the target size, and a picture that differs from
// the full decode's result far less than a JPEG encoding of it would.
TEST_F(SaveAll, ShrunkLargeJpegIsExactAndMatchesTheFullDecode) {
  support::write_image(files / "camera.jpg", 4000, 3000, photo_pixel, "JPEG");
  support::write_image(files / "named.png", 4000, 3000, photo_pixel, "JPEG");
  scan(files.path());
  resize_to(1000, 750);
  set_format("PNG");
  ASSERT_EQ(save_names(),
            (std::vector<std::string>{"camera_modificated.png", "named_modificated.png"}));
  EXPECT_TRUE(errors().empty());
  support::TempDir reference;
  for (const char* name : {"camera.jpg", "named.png"}) {
    SCOPED_TRACE(name);
    const std::string base = ferrowyn::split_extension(name).base_name;
    const support::Pixels16 written = support::read_pixels16(out / (base + "_modificated.png"));
    ASSERT_EQ(written.width, 1000);
    ASSERT_EQ(written.height, 750);
    const support::Pixels16 full = full_decode_result(files / name, 1000, 750, reference.path());
    EXPECT_GE(psnr(written, full), 45.0);
  }
  EXPECT_EQ(magick::live_objects(), 0u);
}

// Marks a JPEG file as one to be shown turned a quarter to the right (EXIF orientation 6, as a
// camera held upright writes it), leaving its picture as it is: an Exif segment goes right
// after the JFIF one.
void mark_turned(const std::filesystem::path& path) {
  std::string data;
  {
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GE(data.size(), 6u);
  ASSERT_EQ(data.substr(0, 4), "\xff\xd8\xff\xe0");
  const std::size_t jfif_end =
      4 + (static_cast<unsigned char>(data[4]) << 8 | static_cast<unsigned char>(data[5]));
  const unsigned char exif[] = {
      0xff, 0xe1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
      // Little-endian TIFF header, one directory with one entry: orientation (0x0112), a
      // 16-bit value, 6.
      'I', 'I', 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01,
      0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  data.insert(jfif_end, reinterpret_cast<const char*>(exif), sizeof exif);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// The resize acts on the picture as stored, never turned by its EXIF orientation, and so does
// the reduced decode: a target that is a quarter of the stored sides (here reached in percent
// mode) is exact and close to the full decode, and one that only the turned picture would
// shrink to a quarter is read whole.
TEST_F(SaveAll, TurnedJpegShrinksByItsStoredSidesAlsoInPercentMode) {
  support::write_image(files / "upright.jpg", 2000, 1500, photo_pixel, "JPEG");
  mark_turned(files / "upright.jpg");
  ASSERT_EQ(support::run_identify({"-format", "%[orientation] %wx%h", (files / "upright.jpg").string()}),
            "RightTop 2000x1500");
  scan(files.path());
  set_format("PNG");
  support::TempDir reference;

  resize_to(375, 500);
  ASSERT_EQ(save_names(), std::vector<std::string>{"upright_modificated.png"});
  {
    const support::Pixels16 written = support::read_pixels16(out / "upright_modificated.png");
    ASSERT_EQ(written.width, 375);
    ASSERT_EQ(written.height, 500);
    EXPECT_TRUE(written.pixels ==
                full_decode_result(files / "upright.jpg", 375, 500, reference.path()).pixels);
  }

  // A quarter of 2000 x 1500 through the percentage scale.
  resize_to(2000, 1500);
  click(editor->resize_modificator->percent_checkbox);
  ASSERT_TRUE(editor->resize_modificator->percent_checkbox.selected());
  editor->resize_modificator->resize_percent_scale.call({"set", 25});
  pump();
  ASSERT_EQ(editor->resize_modificator->resize_percent_label.cget("-text").str(), "25%");
  ASSERT_EQ(save_names(), std::vector<std::string>{"upright_modificated.png"});
  {
    const support::Pixels16 written = support::read_pixels16(out / "upright_modificated.png");
    ASSERT_EQ(written.width, 500);
    ASSERT_EQ(written.height, 375);
    EXPECT_GE(psnr(written, full_decode_result(files / "upright.jpg", 500, 375, reference.path())),
              45.0);
  }
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(magick::live_objects(), 0u);
}

// Where a reduced decode could change the result (an enlarging resize on either side, a JPEG
// that keeps more than a quarter of a side, content that is not JPEG whatever its name) the file
// is read whole: the result is exactly that of the full decode.
TEST_F(SaveAll, ResizesThatNeedTheWholePictureAreReadAsBefore) {
  struct Case {
    const char* name;
    const char* format;
    std::int64_t width, height;
  };
  const Case cases[] = {
      {"bigger.jpg", "JPEG", 900, 700}, {"wider.jpg", "JPEG", 900, 60},
      {"taller.jpg", "JPEG", 80, 700},  {"slightly.jpg", "JPEG", 250, 200},
      {"third.jpg", "JPEG", 150, 100},  {"one_side.jpg", "JPEG", 100, 150},
      {"picture.png", "PNG", 100, 75},  {"png_named.jpg", "PNG", 100, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDir source;
    support::write_image(source / c.name, 400, 300, photo_pixel, c.format);
    scan(source.path());
    resize_to(c.width, c.height);
    set_format("PNG");
    const std::string written_name =
        ferrowyn::split_extension(c.name).base_name + "_modificated.png";
    ASSERT_EQ(save_names(), std::vector<std::string>{written_name});
    const support::Pixels16 written = support::read_pixels16(out / written_name);
    const support::Pixels16 full =
        full_decode_result(source / c.name, c.width, c.height, source.path());
    ASSERT_EQ(written.width, c.width);
    ASSERT_EQ(written.height, c.height);
    EXPECT_TRUE(written.pixels == full.pixels);
  }
  EXPECT_TRUE(errors().empty());
}

// Looking ahead at the resize target fails nothing: an empty resize field still ends the run in
// the resize step after the open, and a file that cannot be read still ends it at the open, with
// the text it has when the resize box is off.
TEST_F(SaveAll, JpegRunsFailWhereTheyFailedWithTheirTexts) {
  support::write_image(files / "a.jpg", 400, 300, photo_pixel, "JPEG");
  scan(files.path());
  resize_to(100, 75);
  paste_text(editor->resize_modificator->resize_width_entry, "");
  EXPECT_TRUE(save_names().empty());
  EXPECT_EQ(status_text(), "processing of 1 / 1 ...");
  EXPECT_EQ(errors(), std::vector<std::string>{"invalid number: ''"});

  // After the scan the file becomes one whose header cannot be read.
  {
    std::ofstream(files / "a.jpg", std::ios::binary | std::ios::trunc) << "\xff\xd8\xff not a jpeg";
  }
  paste_text(editor->resize_modificator->resize_width_entry, "100");
  EXPECT_TRUE(save_names().empty());
  click(editor->resize_frame->checkbutton);
  ASSERT_FALSE(editor->resize_frame->is_activated());
  EXPECT_TRUE(save_names().empty());
  const std::vector<std::string> texts = errors();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], texts[2]);
  EXPECT_EQ(status_text(), "processing of 1 / 1 ...");
  EXPECT_EQ(magick::live_objects(), 0u);
}

TEST_F(SaveAll, ExtendImagesAreReleasedBetweenFiles) {
  for (const char* name : {"a.png", "b.png", "c.png"})
    support::write_solid(files / name, 10, 10, Pixel{});
  scan(files.path());
  click(editor->extend_frame->checkbutton);
  paste_text(editor->extend_modificator->extend_width_entry, "14");
  // A key release stores the typed size, as typing does.
  interp.call({"event", "generate", editor->extend_modificator->extend_width_entry.path(),
               "<KeyRelease>", "-keysym", "4"});
  // Count the live images at every progress redraw.
  std::vector<std::size_t> alive;
  tk::Command probe(interp, [&](const tk::Args&) {
    alive.push_back(magick::live_objects());
    return tk::Obj();
  });
  interp.call({"trace", "add", "execution", "update", "leave", probe.name()});
  std::vector<std::string> written = save_names();
  EXPECT_EQ(written.size(), 3u);
  for (const std::string& name : written) EXPECT_EQ(support::read_size(out / name).width, 14);
  // The loop below reads four entries: the redraw of the cleared preview and one for each of the
  // three files.
  ASSERT_GE(alive.size(), 4u);
  // At each file's start at most the previous file's extended image is alive.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_LE(alive[i], 1u) << i;
  EXPECT_EQ(magick::live_objects(), 0u);
  // The trace has to go before `probe`, the command it calls, is destroyed at the end of the test.
  interp.call({"trace", "remove", "execution", "update", "leave", probe.name()});
}

}  // namespace
