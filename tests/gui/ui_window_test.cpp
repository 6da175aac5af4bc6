// The main window's maximised state under a window manager and without one, and its icon from a
// Windows icon file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "magick/error.h"
#include "support/gui.h"
#include "support/image_factory.h"
#include "support/more_images.h"
#include "support/temp_dir.h"
#include "tk/interp.h"
#include "tk/widget.h"
#include "ui/theme.h"
#include "ui/window.h"

namespace {

// The output of a command of the X utilities.
std::string run(const std::string& command) {
  // Collects the standard output in blocks until the end of the stream. If the pipe cannot be
  // opened the result is empty, and the command's exit status is not reported.
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// One picture of an icon: its size and ARGB pixels, rows top to bottom.
struct Picture {
  int size;
  std::vector<std::uint32_t> argb;
};

// Writes the low byte first, as the icon format requires: 0x0128 becomes 28 01.
void put16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
// The low half goes first, so the ARGB pixel 0x800000ff is stored as ff 00 00 80. That is the
// blue, green, red, alpha order of a 32-bit bitmap.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// Writes a Windows icon file of 32-bit pictures (bitmap entries with an empty AND mask).
void write_ico(const std::filesystem::path& path, const std::vector<Picture>& pictures) {
  std::vector<std::string> entries;
  for (const Picture& p : pictures) {
    std::string bmp;
    // The mask has one bit per pixel, and its rows are padded to whole groups of 4 bytes. Sizes
    // 16, 24 and 32 all give 4 bytes, while 48 gives 79 / 32 * 4 = 8.
    const int mask_row = (p.size + 31) / 32 * 4;
    put32(bmp, 40);
    put32(bmp, static_cast<std::uint32_t>(p.size));
    // Inside an icon the bitmap's height counts the colour rows and the mask rows together, so a
    // 16-pixel picture states 32.
    put32(bmp, static_cast<std::uint32_t>(2 * p.size));
    put16(bmp, 1);
    put16(bmp, 32);
    put32(bmp, 0);
    // The length of the colour data plus the mask: for 16 pixels, 16 * 16 * 4 + 4 * 16 = 1088.
    put32(bmp, static_cast<std::uint32_t>(p.size * p.size * 4 + mask_row * p.size));
    for (int i = 0; i < 4; ++i) put32(bmp, 0);
    // Bitmap rows are stored from the bottom up, while a picture here keeps them from the top
    // down, so the loop runs backwards.
    for (int y = p.size - 1; y >= 0; --y) {
      for (int x = 0; x < p.size; ++x) put32(bmp, p.argb[static_cast<std::size_t>(y * p.size + x)]);
    }
    bmp.append(static_cast<std::size_t>(mask_row * p.size), '\0');
    entries.push_back(bmp);
  }
  std::string file;
  put16(file, 0);
  put16(file, 1);
  put16(file, static_cast<unsigned>(pictures.size()));
  // The picture data starts after the 6-byte header and one 16-byte directory entry per picture.
  // For three pictures that is 54. The first one, with 40 + 1088 = 1128 bytes, puts the second at
  // 1182.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // Width and height have one byte each. A size of 256 is cut to 0, which is how the format
    // writes it, and anything larger cannot be expressed.
    file.push_back(static_cast<char>(pictures[i].size));
    file.push_back(static_cast<char>(pictures[i].size));
    file.push_back(0);
    file.push_back(0);
    put16(file, 1);
    put16(file, 32);
    put32(file, static_cast<std::uint32_t>(entries[i].size()));
    put32(file, offset);
    offset += static_cast<std::uint32_t>(entries[i].size());
  }
  for (const std::string& e : entries) file += e;
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary) << file;
}

Picture solid(int size, std::uint32_t argb) {
  return Picture{size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size), argb)};
}

// The X window that Tk gives a top-level's window-manager properties: the parent of its window.
std::string wrapper_of(tk::Interp& interp, const std::string& path) {
  const std::string id = interp.call({"winfo", "id", path}).str();
  std::istringstream lines(run("xwininfo -tree -id " + id));
  std::string line;
  // The identifier is the word after this label, up to the next space. If no line has the label,
  // the function returns an empty string.
  const std::string key = "Parent window id: ";
  while (std::getline(lines, line)) {
    auto at = line.find(key);
    if (at != std::string::npos)
      return line.substr(at + key.size(), line.find(' ', at + key.size()) - at - key.size());
  }
  return "";
}

// The pictures of a window's _NET_WM_ICON property by size: the ARGB pixels.
std::map<int, std::vector<std::uint32_t>> window_icons(tk::Interp& interp,
                                                       const std::string& path) {
  // The explicit format keeps xprop from drawing the icon as text art; the length limit is
  // raised so that a 256-pixel picture is read whole.
  std::string out = run("xprop -len 16000000 -id " + wrapper_of(interp, path) +
                        " -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON");
  std::map<int, std::vector<std::uint32_t>> icons;
  auto eq = out.find('=');
  if (eq == std::string::npos) return icons;
  std::vector<std::uint32_t> values;
  std::istringstream numbers(out.substr(eq + 1));
  std::string word;
  while (std::getline(numbers, word, ','))
    values.push_back(static_cast<std::uint32_t>(std::stoul(word)));
  for (std::size_t i = 0; i + 2 <= values.size();) {
    const std::size_t w = values[i], h = values[i + 1];
    if (values.size() - i - 2 < w * h) break;  // a cut-off picture
    icons[static_cast<int>(w)].assign(values.begin() + static_cast<long>(i + 2),
                                      values.begin() + static_cast<long>(i + 2 + w * h));
    i += 2 + w * h;
  }
  return icons;
}

class WindowTest : public ::testing::Test {
 protected:
  tk::Interp interp;
  ui::Theme theme{interp};
  tk::Root root{interp};
  support::TempDir files;
};

TEST_F(WindowTest, MaximisedWindowHasItsFinalSizeRightAway) {
  tk::Frame content(root);
  // The frame fills the window, so its size shows whether the contents were laid out for the
  // maximised state and not just the window itself.
  content.pack({"-side", "top", "-fill", "both", "-expand", 1});
  ui::maximize(interp);
  interp.update();
  // Measured after a single update, and compared again after half a second to catch a late resize.
  const long long width = content.winfo("width"), height = content.winfo("height");
  EXPECT_TRUE(interp.call({"wm", "attributes", ".", "-zoomed"}).as_bool());
  EXPECT_EQ(width, root.winfo("screenwidth"));
  // The work area less the window manager's title bar.
  EXPECT_GT(height, root.winfo("screenheight") - 80);
  EXPECT_LE(height, root.winfo("screenheight"));
  // Nothing changes afterwards.
  support::pump_for(interp, 500);
  EXPECT_EQ(content.winfo("width"), width);
  EXPECT_EQ(content.winfo("height"), height);
}

// Runs in a display of its own without a window manager, started by the test below.
TEST(WindowNoManager, FillsTheScreen) {
  // Under a window manager the checks below need not hold, so the test runs only when the variable
  // marks the child process.
  if (std::getenv("FERROWYN_NO_WM_CHILD") == nullptr) GTEST_SKIP() << "runs as a child only";
  tk::Interp interp;
  ui::Theme theme(interp);
  tk::Root root(interp);
  ui::maximize(interp);
  interp.update();
  EXPECT_EQ(root.winfo("width"), root.winfo("screenwidth"));
  EXPECT_EQ(root.winfo("height"), root.winfo("screenheight"));
  EXPECT_EQ(root.winfo("rootx"), 0);
  EXPECT_EQ(root.winfo("rooty"), 0);
}

TEST(WindowNoManager, ChildDisplayWithoutManager) {
  if (std::getenv("FERROWYN_NO_WM_CHILD") != nullptr) GTEST_SKIP();
  if (std::system("command -v xvfb-run >/dev/null") != 0) GTEST_SKIP() << "no xvfb-run";
  // The link leads to the running test program, so the child is the same build.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The child loses the current display and gets a new virtual one, with a free number chosen for
  // it. The variable has to be passed on, because a skipped test also exits with zero and would
  // look like a success.
  const std::string command =
      "env -u DISPLAY FERROWYN_NO_WM_CHILD=1 xvfb-run -a -s '-screen 0 1024x768x24' '" + self +
      "' --gtest_filter=WindowNoManager.FillsTheScreen >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(WindowTest, IconFromEveryPictureOfTheFileOnTheMainWindowOnly) {
  const std::filesystem::path ico = files / "appicon_icon.ico";
  write_ico(ico, {solid(16, 0xffff0000), solid(24, 0xff00ff00), solid(32, 0x800000ff)});
  interp.update();
  ui::set_window_icon(interp, ico);
  // Created after the icon is set, so an icon installed as the default for later windows would
  // show up on this one.
  tk::Toplevel other(root);
  interp.update();
  std::map<int, std::vector<std::uint32_t>> icons = window_icons(interp, ".");
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(icons[16].at(0), 0xffff0000u);
  EXPECT_EQ(icons[24].at(24 * 24 - 1), 0xff00ff00u);
  // Only alpha and blue are checked for the half-transparent picture; its red and green bytes are
  // left open.
  EXPECT_EQ(icons[32].at(5) >> 24, 0x80u);
  EXPECT_EQ(icons[32].at(5) & 0xffu, 0xffu);
  // Other top-level windows keep whatever icon they had (Tk's or the window manager's own).
  std::map<int, std::vector<std::uint32_t>> others = window_icons(interp, other.path());
  EXPECT_NE(others, icons);
  EXPECT_EQ(others.count(16) + others.count(24) + others.count(32), 0u);
}

// An icon is known by its header, whatever the storage of its pictures: all PNG (the usual
// storage of the large sizes), BMP and PNG mixed, PNG first. Every entry becomes one picture.
TEST_F(WindowTest, IconPicturesStoredAsPngOrBmpInAnyOrder) {
  using Entry = support::IconEntry;
  using Storage = Entry::Storage;
  const support::Pixel red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  struct Case {
    const char* what;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"all PNG",
       {{16, 16, red, Storage::kPng},
        {48, 48, green, Storage::kPng},
        {256, 256, blue, Storage::kPng}}},
      {"mixed",
       {{16, 16, red, Storage::kBmp},
        {32, 32, green, Storage::kPng},
        {48, 48, blue, Storage::kBmp}}},
      {"PNG first", {{32, 32, green, Storage::kPng}, {16, 16, red, Storage::kBmp}}},
  };
  auto argb = [](support::Pixel p) {
    return (std::uint32_t{p.a} << 24) | (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) |
           p.b;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path ico = files / "appicon_icon.ico";
    support::write_icon(ico, c.entries);
    interp.update();
    ui::set_window_icon(interp, ico);
    interp.update();
    std::map<int, std::vector<std::uint32_t>> icons = window_icons(interp, ".");
    ASSERT_EQ(icons.size(), c.entries.size());
    for (const Entry& entry : c.entries) {
      const auto& picture = icons[static_cast<int>(entry.width)];
      ASSERT_EQ(picture.size(), static_cast<std::size_t>(entry.width * entry.height));
      EXPECT_EQ(picture.front(), argb(entry.color)) << entry.width;
      EXPECT_EQ(picture.back(), argb(entry.color)) << entry.width;
    }
  }
}

TEST_F(WindowTest, MissingOrUnusableIconFails) {
  // A file that does not exist and one whose content is no icon both end in the same exception
  // type, so a caller has one type to catch.
  EXPECT_THROW(ui::set_window_icon(interp, files / "missing.ico"), magick::MagickError);
  std::ofstream(files / "text.ico") << "not an icon";
  EXPECT_THROW(ui::set_window_icon(interp, files / "text.ico"), magick::MagickError);
  support::write_solid(files / "picture.ico", 8, 8, support::Pixel{1, 2, 3});
  EXPECT_THROW(ui::set_window_icon(interp, files / "picture.ico"), magick::MagickError);
}

}  // namespace
