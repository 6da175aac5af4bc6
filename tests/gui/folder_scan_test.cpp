// Choosing a folder: the name test, the table's cells, the preview and its failures.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "app/naming.h"
#include "support/editor_fixture.h"
#include "support/image_factory.h"
#include "support/keys.h"
#include "support/magick_cli.h"
#include "support/more_images.h"
#include "support/watchdog.h"

namespace {

using FolderScan = support::EditorFixture;
using support::Pixel;

// Column 0 of a row holds the file name. at() throws on a row without cells, so a malformed table
// fails the test instead of reading past the row.
std::vector<std::string> names_of(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row.at(0));
  return names;
}

// A Unix socket bound to `path` and left behind, as a program that ended leaves it.
void bind_socket(const std::filesystem::path& path) {
  // The braces zero the whole address, so the name copied below is already followed by a
  // terminating zero.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // Strictly less keeps one byte of sun_path for that zero. A failed ASSERT returns from this
  // helper only, and the calling test runs on.
  ASSERT_LT(name.size(), sizeof(address.sun_path)) << name;
  std::copy(name.begin(), name.end(), address.sun_path);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // bind() is what creates the entry in the file system. EXPECT rather than ASSERT lets the
  // function go on to close the descriptor when it fails.
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << name;
  // Closing the descriptor does not remove the bound name, so the socket entry stays in the folder
  // for the scan to meet.
  close(fd);
}

// Keeps the last component of each path, so listings can be compared with the bare names that the
// tests write and the table shows.
std::vector<std::string> file_names(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> names;
  for (const auto& path : paths) names.push_back(path.filename().string());
  return names;
}

TEST_F(FolderScan, AClickOnTheNameHeadingSortsNamesAsPeopleReadThem) {
  build();
  // In plain byte order these names would come out as IMG3, Img1, img10, img2, img20, so neither a
  // case-sensitive nor a character-by-character sort can pass.
  for (const char* name : {"img20.png", "IMG3.png", "img10.png", "Img1.png", "img2.png"}) {
    support::write_solid(files / name, 3, 2, Pixel{90, 90, 90}, "PNG");
  }
  scan(files.path());
  pump();

  // The middle of the "File Name" heading, above the first row's name.
  tk::Treeview& tree = editor->image_list->view();
  // The first child of the root item is the top row. Its cell serves as the ruler for finding the
  // heading above it.
  const std::string first = tree.call({"children", ""}).elements().at(0).str();
  const std::vector<tk::Obj> box = tree.call({"bbox", first, "#1"}).elements();
  ASSERT_EQ(box.size(), 4u);
  // bbox gives x, y, width and height. Half the width past the left edge is the column's middle,
  // and half the row's top lies inside the heading: with a row starting at y = 20 the click lands
  // at y = 10.
  const long long x = box[0].as_int() + box[2].as_int() / 2, y = box[1].as_int() / 2;
  // Checked before clicking, because a point that missed the heading would make the order below
  // fail for an unrelated reason.
  ASSERT_EQ(tree.call({"identify", "region", x, y}).str(), "heading");
  // A ttk heading runs its command on the release, and only after a press on the same heading, so
  // both events are sent to one point.
  for (const char* event : {"<ButtonPress-1>", "<ButtonRelease-1>"}) {
    interp.call({"event", "generate", tree.path(), event, "-x", x, "-y", y});
  }
  pump();
  // Case is ignored and digit runs compare as numbers: 1, 2, 3, 10, 20.
  EXPECT_EQ(names_of(shown_rows()), (std::vector<std::string>{"Img1.png", "img2.png", "IMG3.png",
                                                              "img10.png", "img20.png"}));
}

TEST_F(FolderScan, TakesEntriesByNameAndFillsTheTable) {
  build();
  // The extension counts in any mix of case. A name that is nothing but ".png" is taken too,
  // although std::filesystem reports an empty extension for it.
  const char* taken[] = {"PHOTO.JPG", "a.JpEg", "x.WEBP", ".png"};
  const char* left_out[] = {"a.png.bak", "b.jpe", "c.tiff", "d.gif", "e.bmp"};
  support::write_solid(files / "PHOTO.JPG", 30, 20, Pixel{200, 10, 10}, "JPEG");
  support::write_solid(files / "a.JpEg", 4, 3, Pixel{10, 200, 10}, "JPEG");
  support::write_solid(files / "x.WEBP", 7, 9, Pixel{10, 10, 200}, "WEBP");
  support::write_solid(files / ".png", 5, 5, Pixel{1, 2, 3}, "PNG");
  // These files hold valid PNG data, so only their names can keep them out of the listing.
  for (const char* name : left_out) support::write_solid(files / name, 2, 2, Pixel{}, "PNG");

  scan(files.path());

  EXPECT_EQ(editor->folder_entry->cget("-text").str(), files.path().string());
  std::vector<std::string> expected(std::begin(taken), std::end(taken));
  // The listing is kept unsorted in `got` for the row comparison further down. Only copies are
  // sorted, because a directory is read in no promised order.
  std::vector<std::string> got = file_names(editor->image_files);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> sorted = got;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);
  // The rows follow the listing order, which image_files keeps too.
  EXPECT_EQ(names_of(shown_rows()), got);
  // Rows are looked up by name, since the position of a file in the table depends on the listing
  // order.
  for (const auto& row : shown_rows()) {
    if (row[0] == "PHOTO.JPG") {
      EXPECT_EQ(row[1], "30 x 20");
      EXPECT_EQ(row[2], "JPEG");
    }
    if (row[0] == "x.WEBP") {
      EXPECT_EQ(row[2], "WEBP");
    }
  }
  for (const auto& path : editor->image_files) {
    EXPECT_EQ(path.parent_path(), files.path());
  }
  // The first file in listing order is previewed, its full size in the resize fields.
  EXPECT_TRUE(preview_shown());
  EXPECT_EQ(status_text(), "");
}

TEST_F(FolderScan, FormatComesFromTheContentAndSizeTextsRound) {
  build();
  // JPEG data under a .png name: a format column filled from the extension would say PNG here.
  support::write_solid(files / "x.png", 8, 6, Pixel{9, 9, 9}, "JPEG");
  scan(files.path());
  ASSERT_EQ(shown_rows().size(), 1u);
  EXPECT_EQ(shown_rows()[0][2], "JPEG");
  // The expected cell comes from the same size_text the application has, so this checks that the
  // table uses the file's byte count with that wording, not the wording itself.
  EXPECT_EQ(shown_rows()[0][3], ferrowyn::size_text(std::filesystem::file_size(files / "x.png")));
}

TEST_F(FolderScan, FolderWithoutImagesEmptiesTheTableAndKeepsTheResizeFields) {
  build();
  support::write_solid(files / "one.png", 40, 30, Pixel{}, "PNG");
  scan(files.path());
  ASSERT_EQ(shown_rows().size(), 1u);

  support::TempDir other;
  // Valid PNG data again, so the folder counts as empty because of the names alone.
  for (const char* name : {"a.gif", "b.bmp", "c.tif"}) {
    support::write_solid(other / name, 3, 3, Pixel{}, "PNG");
  }
  scan(other.path());
  EXPECT_TRUE(shown_rows().empty());
  EXPECT_TRUE(editor->image_files.empty());
  EXPECT_EQ(status_text(), "No images found in the selected folder");
  EXPECT_FALSE(preview_shown());
  // 40 and 30 are the size of one.png from the first scan: with nothing new to preview, the fields
  // are not cleared.
  EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(), "40");
  EXPECT_EQ(editor->resize_modificator->resize_height_entry.get(), "30");
}

TEST_F(FolderScan, SmallImageShownAtItsSizeLargeOneShrunkToTheBox) {
  build(1600, 1000);
  support::write_solid(files / "small.png", 31, 17, Pixel{255, 0, 0}, "PNG");
  scan(files.path());
  // Stops here when no preview was made, as the lines below dereference img.
  ASSERT_TRUE(editor->img);
  EXPECT_EQ(editor->img->width(), 31);
  EXPECT_EQ(editor->img->height(), 17);

  support::TempDir big_folder;
  support::write_solid(big_folder / "big.png", 4000, 1000, Pixel{0, 255, 0}, "PNG");
  scan(big_folder.path());
  const long long box_width = editor->image_preview_box->winfo("width");
  const long long box_height = editor->image_preview_box->winfo("height");
  // 4:1 against a box that is less wide than four times its height: the width limits.
  ASSERT_LT(box_width, 4 * box_height);
  EXPECT_EQ(editor->img->width(), box_width);
  // A quarter of the box width need not be a whole number. With a width of 802 the exact height is
  // 200.5, and 200 or 201 both pass; 0.51 allows for rounding either way.
  EXPECT_NEAR(static_cast<double>(editor->img->height()), box_width / 4.0, 0.51);
  EXPECT_EQ(editor->image_label->cget("-width").as_int(), box_width);
  // The resize fields hold the full size, not the shrunk one.
  EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(), "4000");
  EXPECT_EQ(editor->resize_modificator->resize_height_entry.get(), "1000");
}

// Every file has its own width, so the number in the width field tells which one was previewed.
TEST_F(FolderScan, RowSelectionPreviewsTheFileOfTheFirstSelectedRow) {
  build();
  support::write_solid(files / "ab.png", 11, 12, Pixel{}, "PNG");
  support::write_solid(files / "b.png", 21, 22, Pixel{}, "PNG");
  support::write_solid(files / "c.png", 31, 32, Pixel{}, "PNG");
  scan(files.path());
  click_row("b.png");
  EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(), "21");
  EXPECT_EQ(editor->img->width(), 21);

  // Several rows selected: the first in display order counts.
  tk::Treeview& tree = editor->image_list->view();
  // The children of the root come in display order, so the first item put into `chosen` is also
  // the upper one of the two selected rows.
  std::vector<tk::Obj> items = tree.call({"children", ""}).elements();
  std::vector<tk::Obj> chosen;
  std::string first_shown;
  for (const tk::Obj& item : items) {
    std::string name = tree.call({"item", item, "-values"}).elements()[0].str();
    if (name != "ab.png") chosen.push_back(item);
  }
  first_shown = tree.call({"item", chosen[0], "-values"}).elements()[0].str();
  tree.call({"selection", "set", tk::Obj::list(chosen)});
  pump();
  // Whether b.png or c.png stands higher depends on the listing order, so the expected width is
  // worked out from the row found above.
  EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(),
            first_shown == "b.png" ? "21" : "31");
}

// Entries that are not regular files: the scan ends at once at the entry, naming it; a read of
// a pipe or socket would otherwise wait for good.
TEST_F(FolderScan, EntryThatIsNoRegularFileEndsTheScanAtItsTurn) {
  build();
  // A scan that fails inside a Tk callback reports through Tk's background errors rather than to
  // the test, so these must be collected before the first scan.
  support::collect_background_errors(interp);
  // Each case names itself for the trace, makes the odd entry at a given path, and holds the
  // reason expected at the end of the error message.
  struct Case {
    const char* label;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
  } cases[] = {
      {"subfolder", [](const auto& path) { std::filesystem::create_directory(path); },
       "Is a directory"},
      {"link to a folder",
       [](const auto& path) { std::filesystem::create_directory_symlink(".", path); },
       "Is a directory"},
      {"named pipe", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
       "not a regular file"},
      {"socket", bind_socket, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    support::TempDir folder;
    // Listing order is the file system's; find it first, then put the entry in the middle.
    support::write_solid(folder / "a.png", 5, 5, Pixel{}, "PNG");
    // The entry's name ends in .png, so it passes the name test and the scan does come to it.
    c.make(folder / "shots.png");
    support::write_solid(folder / "z.png", 6, 6, Pixel{}, "PNG");
    // The interpreter is shared by all the cases and its errors add up, so each case is judged by
    // the growth of the list: exactly one more.
    const std::size_t errors_before = support::background_errors(interp).size();
    {
      // The inner block limits the watchdog to the scan, so a read that blocks is bounded while
      // the checks below are not timed.
      const support::Watchdog bound(std::string("the scan of a folder with a ") + c.label);
      scan(folder.path());
    }
    std::vector<std::string> listed = file_names(editor->image_files);
    // All three names are in image_files even though the scan fails: the listing is complete
    // before the entries are read one by one.
    ASSERT_EQ(listed.size(), 3u);
    // The entry's place in the listing fixes which rows must exist. For the order z.png,
    // shots.png, a.png, `stop` is 1 and only z.png has a row.
    const auto stop = std::find(listed.begin(), listed.end(), "shots.png") - listed.begin();
    std::vector<std::string> before(listed.begin(), listed.begin() + stop);
    EXPECT_EQ(names_of(shown_rows()), before);
    const std::vector<std::string> errors = support::background_errors(interp);
    ASSERT_EQ(errors.size(), errors_before + 1);
    EXPECT_EQ(errors.back(),
              "unable to open image '" + (folder / "shots.png").string() + "': " + c.reason);
    // No preview is made after a failed scan.
    EXPECT_EQ(status_text(), "No image to display");
    EXPECT_FALSE(preview_shown());
  }
}

TEST_F(FolderScan, LinkToAnImageIsListedAndPreviewedLikeTheImage) {
  build();
  support::TempDir elsewhere;
  support::write_solid(elsewhere / "real.png", 23, 17, Pixel{9, 8, 7}, "PNG");
  std::filesystem::create_symlink(elsewhere / "real.png", files / "link.png");
  scan(files.path());
  // The name is the link's own, while dimensions, format and byte count are those of the file it
  // points to.
  EXPECT_EQ(shown_rows(),
            (std::vector<std::vector<std::string>>{
                {"link.png", "23 x 17", "PNG",
                 ferrowyn::size_text(std::filesystem::file_size(elsewhere / "real.png"))}}));
  EXPECT_TRUE(preview_shown());
  EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(), "23");
}

// A search typed into the table's entry belongs to the folder it was typed for: the next scan
// shows the new folder's rows whole and an empty entry.
TEST_F(FolderScan, ScanOfANewFolderEmptiesTheSearch) {
  build();
  for (const char* name : {"beach.png", "city.png"}) {
    support::write_solid(files / name, 4, 4, Pixel{}, "PNG");
  }
  scan(files.path());
  std::string entry;
  for (const tk::Obj& child :
       interp.call({"winfo", "children", editor->image_list->path()}).elements()) {
    // The search entry sits two levels below the list widget, so the children of each child are
    // searched by widget class.
    for (const tk::Obj& inner : interp.call({"winfo", "children", child}).elements()) {
      if (interp.call({"winfo", "class", inner}).str() == "TEntry") entry = inner.str();
    }
  }
  ASSERT_FALSE(entry.empty()) << "no search entry";
  // Tk hands generated key events to the window with the focus. -force takes the focus even when
  // another application has it.
  interp.call({"focus", "-force", entry});
  pump();
  for (const char* key : {"b", "e", "a", "c", "h", "Return"}) {
    interp.call({"event", "generate", entry, "<KeyPress>", "-keysym", key});
    interp.call({"event", "generate", entry, "<KeyRelease>", "-keysym", key});
  }
  pump();
  // Proves that the search really filters before the second scan is made; otherwise an empty entry
  // afterwards would mean nothing.
  ASSERT_EQ(names_of(shown_rows()), std::vector<std::string>{"beach.png"});

  support::TempDir other;
  // "beach 2.png" would match the old search. A filter left in force would show that one row
  // instead of three.
  for (const char* name : {"beach 2.png", "forest.png", "river.png"}) {
    support::write_solid(other / name, 4, 4, Pixel{}, "PNG");
  }
  scan(other.path());
  EXPECT_EQ(interp.call({entry, "get"}).str(), "");
  EXPECT_EQ(names_of(shown_rows()), file_names(editor->image_files));
  EXPECT_EQ(shown_rows().size(), 3u);
}

TEST_F(FolderScan, CancelKeepsTheScanAndRescanningRebuildsIt) {
  build();
  support::write_solid(files / "one.png", 9, 9, Pixel{}, "PNG");
  scan(files.path());
  const auto rows = shown_rows();
  const auto scanned = editor->image_files;

  cancel_chooser();
  editor->open_button->invoke();
  pump();
  EXPECT_EQ(editor->folder_entry->cget("-text").str(), "");
  // A cancelled chooser leaves an empty string in folder_path, which is different from an optional
  // without a value.
  EXPECT_EQ(editor->folder_path, std::optional<std::string>(""));
  EXPECT_EQ(shown_rows(), rows);
  EXPECT_EQ(editor->image_files, scanned);
  EXPECT_TRUE(preview_shown());

  support::write_solid(files / "two.png", 8, 8, Pixel{}, "PNG");
  // Emptied so that the width read below must come from the new scan's preview and cannot be left
  // over from the first one.
  editor->resize_modificator->resize_width_entry.erase(0, "end");
  scan(files.path());
  EXPECT_EQ(shown_rows().size(), 2u);
  EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(),
            editor->image_files.front().filename() == "one.png" ? "9" : "8");
}

TEST_F(FolderScan, AwkwardNamesAreListedAndPreviewedExactly) {
  build();
  // Each name has characters that Tcl treats specially: brackets, dollar signs, braces,
  // backslashes, semicolons, or blanks that split a list. Evaluated as script, the first would end
  // the test process.
  const std::vector<std::string> names = {"[exit 3].png",   "$env(HOME) {x}.png", "back\\slash.png",
                                          "50% %d.png",     "two  blanks .png",   "Café Größe.png",
                                          "semi;colon~.png"};
  // The folder's own name is awkward too, and not ASCII.
  const std::filesystem::path folder = files / "Fotos Größe [1] $x {y}";
  std::filesystem::create_directory(folder);
  // Sizes count up from 10, so the file at index i is 10 + i pixels wide: "50% %d.png" at index 3
  // is 13. The width field then identifies the file that a click previewed.
  long long size = 10;
  for (const std::string& name : names) {
    support::write_solid(folder / name, size, size, Pixel{}, "PNG");
    ++size;
  }
  scan(folder);
  EXPECT_EQ(editor->folder_entry->cget("-text").str(), folder.string());
  std::vector<std::string> shown = names_of(shown_rows());
  // Only copies are sorted: the loop below relies on `names` keeping the order in which the sizes
  // were given.
  std::vector<std::string> sorted_shown = shown, sorted_names = names;
  std::sort(sorted_shown.begin(), sorted_shown.end());
  std::sort(sorted_names.begin(), sorted_names.end());
  EXPECT_EQ(sorted_shown, sorted_names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    click_row(names[i]);
    EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(), std::to_string(10 + i));
  }
}

// A CMYK photo is previewed in the colours it has: red, not cyan.
TEST_F(FolderScan, CmykPhotoPreviewsInItsColours) {
  build();
  support::write_in_colorspace(files / "red.jpg", 64, 48, Pixel{255, 0, 0}, CMYKColorspace, "JPEG");
  scan(files.path());
  ASSERT_TRUE(editor->img);
  // The photo image answers with red, green and blue as three decimal numbers. The picture is one
  // solid colour, so one inner point is enough.
  const std::string pixel = interp.call({editor->img->name(), "get", "30", "20"}).str();
  int r = -1, g = -1, b = -1;
  ASSERT_EQ(std::sscanf(pixel.c_str(), "%d %d %d", &r, &g, &b), 3) << pixel;
  // A few levels of slack allow for the loss in JPEG and in the colour conversion. Cyan would have
  // red near 0 and fail clearly.
  EXPECT_GE(r, 250) << pixel;
  EXPECT_LE(g, 5) << pixel;
  EXPECT_LE(b, 5) << pixel;
}

// The preview's pixel at (x, y) as the photo image holds it (its colour; Tk gives no alpha).
Pixel preview_pixel(tk::Interp& interp, const std::string& photo, std::int64_t x, std::int64_t y) {
  // at() throws if the answer has fewer than three parts, and the channel values of 0 to 255 fit
  // the narrowing casts.
  const std::vector<tk::Obj> rgb = interp.call({photo, "get", x, y}).elements();
  return Pixel{static_cast<std::uint8_t>(rgb.at(0).as_int()),
               static_cast<std::uint8_t>(rgb.at(1).as_int()),
               static_cast<std::uint8_t>(rgb.at(2).as_int())};
}

bool within(const Pixel& a, const Pixel& b, int levels) {
  // The channels are promoted to int before subtracting, so 3 - 250 gives -247 and then 247
  // instead of wrapping round. Alpha is not compared.
  return std::abs(a.r - b.r) <= levels && std::abs(a.g - b.g) <= levels &&
         std::abs(a.b - b.b) <= levels;
}

std::string text_of(const Pixel& p) {
  return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}

// A PNG that declares linear light (a gamma of 1.0), in colour or in grey, is previewed in the
// colours that the library's own conversion to sRGB gives it, not with its linear values read
// as sRGB (far too dark); shrunk or not.
TEST_F(FolderScan, LinearLightPreviewsAsConvertedToSrgb) {
  build();
  struct Case {
    const char* name;
    ColorspaceType space;
    std::int64_t width, height;
  };
  for (const Case& c : {Case{"linear.png", RGBColorspace, 64, 48},
                        Case{"linear-grey.png", LinearGRAYColorspace, 64, 48},
                        Case{"big-linear.png", RGBColorspace, 3000, 2000}}) {
    SCOPED_TRACE(c.name);
    // A folder for each case keeps the scan to a single file, which is then the one previewed.
    const std::filesystem::path folder = files / (std::string(c.name) + ".d");
    std::filesystem::create_directory(folder);
    const auto source = folder / c.name;
    support::write_in_colorspace(source, c.width, c.height, Pixel{200, 60, 120}, c.space, "PNG");
    // Reads the file back to make sure that it really declares linear light; without that tag the
    // test would not exercise the conversion.
    const support::ColourTags tags = support::read_colour_tags(source);
    ASSERT_EQ(tags.space, c.space);
    ASSERT_DOUBLE_EQ(tags.gamma, 1.0);
    // Written outside the scanned folder, so the reference picture never enters the listing.
    const auto reference = files / (std::string("srgb-") + c.name);
    support::run_convert({source.string(), "-colorspace", "sRGB", reference.string()});
    const Pixel wanted = support::read_pixel(reference, c.width / 2, c.height / 2);
    const Pixel stored = support::read_pixel(source, c.width / 2, c.height / 2);
    ASSERT_FALSE(within(wanted, stored, 20)) << text_of(wanted);  // the conversion shows

    scan(folder);
    ASSERT_TRUE(editor->img);
    const std::string photo = editor->img->name();
    const std::int64_t shown_width = interp.call({"image", "width", photo}).as_int();
    const std::int64_t shown_height = interp.call({"image", "height", photo}).as_int();
    // Both sides are truth values that must agree: a 64-pixel picture is not shrunk, a 3000-pixel
    // one is.
    EXPECT_EQ(shown_width<c.width, c.width> 64);  // the big one is shrunk
    // The centre and two opposite corners. The last valid index is one less than the size, and the
    // corners would show errors that scaling makes at the border.
    const std::pair<std::int64_t, std::int64_t> points[] = {
        {shown_width / 2, shown_height / 2}, {0, 0}, {shown_width - 1, shown_height - 1}};
    for (const auto& [x, y] : points) {
      const Pixel shown = preview_pixel(interp, photo, x, y);
      EXPECT_TRUE(within(shown, wanted, 2))
          << x << "," << y << ": " << text_of(shown) << " for " << text_of(wanted);
    }
  }
}

// A lossy WebP of a red disc on a fully transparent blue background, shrunk for the preview:
// the blue that no one sees does not show at the disc's edge.
TEST_F(FolderScan, LossyWebpPreviewKeepsHiddenColourOutOfTheEdge) {
  build();
  constexpr std::int64_t kSize = 1500;
  support::write_webp(
      files / "disc.webp", kSize, kSize,
      [](std::int64_t x, std::int64_t y) {
        const std::int64_t dx = x - kSize / 2, dy = y - kSize / 2;
        // The disc has radius 500 around (750, 750). The centre gives 0, below 250000, so red; the
        // corner (0, 0) gives 1125000, so blue with alpha 0.
        return dx * dx + dy * dy < 500 * 500 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 0};
      },
      false);
  scan(files.path());
  ASSERT_TRUE(editor->img);
  const std::string photo = editor->img->name();
  const std::int64_t width = interp.call({"image", "width", photo}).as_int();
  const std::int64_t height = interp.call({"image", "height", photo}).as_int();
  // Only shrinking mixes neighbouring pixels, so without it the edge would not be tested.
  ASSERT_LT(width, kSize);
  ASSERT_EQ(width, height);
  // Along rows through the disc: every pixel that shows at all is red, none bluish, and the
  // row crosses the edge (fully transparent outside, opaque red inside).
  for (const std::int64_t y : {height / 2, height / 3, height / 4}) {
    int shown = 0, transparent = 0;
    for (std::int64_t x = 0; x < width; ++x) {
      // Fully transparent pixels are counted and skipped, since their colour is never seen. Partly
      // transparent edge pixels go on to the colour check.
      if (interp.call({photo, "transparency", "get", x, y}).as_bool()) {
        ++transparent;
        continue;
      }
      ++shown;
      const Pixel p = preview_pixel(interp, photo, x, y);
      // Blue must stay below a third of red: against a red of 255, a blue of 84 passes and 85
      // fails.
      EXPECT_LT(p.b * 3, p.r) << x << "," << y << ": " << text_of(p);
    }
    // These two counts keep the loop from passing without testing anything, as it would if the row
    // were wholly transparent or wholly opaque.
    EXPECT_GT(shown, width / 5) << y;
    EXPECT_GT(transparent, 2) << y;
  }
  EXPECT_TRUE(within(preview_pixel(interp, photo, width / 2, height / 2), Pixel{255, 0, 0}, 8));
}

TEST_F(FolderScan, PreviewThatFailsKeepsWhatWasShown) {
  build();
  support::write_solid(files / "a.png", 12, 12, Pixel{}, "PNG");
  support::write_solid(files / "b.png", 13, 13, Pixel{}, "PNG");
  scan(files.path());
  // The two widths differ, so this shows which file the scan previewed; the test then spoils the
  // other one.
  const std::string shown_width = editor->resize_modificator->resize_width_entry.get();
  const std::string other = shown_width == "12" ? "b.png" : "a.png";
  // Removed after the scan, so its row is still in the table and can be clicked.
  std::filesystem::remove(files / other);
  // The failing preview raises a background error. An empty handler stands in for Tk's own, which
  // would put up a dialog.
  interp.eval("proc bgerror {msg} {}");
  click_row(other);
  EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(), shown_width);
  EXPECT_TRUE(preview_shown());

  // A named pipe in its place fails at once too.
  ASSERT_EQ(mkfifo((files / other).c_str(), 0644), 0);
  {
    // Opening a pipe that has no writer can block for good, so the click runs under a time limit.
    const support::Watchdog bound("the preview of a named pipe");
    click_row(other);
  }
  EXPECT_EQ(editor->resize_modificator->resize_width_entry.get(), shown_width);
  EXPECT_TRUE(preview_shown());
}

}  // namespace
