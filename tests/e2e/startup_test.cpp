// Start-up and exit of the built program: the exit statuses a user's desktop sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/app_driver.h"
#include "support/image_factory.h"
#include "support/more_images.h"
#include "support/temp_dir.h"

namespace {

using support::App;
using support::Resources;

// Lines of text, a last line without its line feed counting too.
std::size_t line_count(const std::string& text) {
  std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

struct MissingResource {
  const char* what;
  Resources present;
};

class MissingResourceTest : public ::testing::TestWithParam<MissingResource> {};

// Without one of its resource files in the working folder the program ends during start-up with
// status 1, opening nothing and saying at most one line. The files lie beside neither the
// program nor anywhere else it could look.
TEST_P(MissingResourceTest, EndsWithStatusOne) {
  support::TempDir work;
  support::put_resources(work.path(), GetParam().present);
  App app(work.path(), FERROWYN_BINARY);
  EXPECT_FALSE(app.wait_ready());
  EXPECT_EQ(app.wait_exit(), 1);
  EXPECT_EQ(app.stdout_text(), "");
  EXPECT_LE(line_count(app.stderr_text()), 1u) << app.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Startup, MissingResourceTest,
                         ::testing::Values(MissingResource{"NoIcon", Resources::kInfoOnly},
                                           MissingResource{"NoInfo", Resources::kIconOnly},
                                           MissingResource{"Neither", Resources::kNone}),
                         [](const auto& info) { return std::string(info.param.what); });

// An icon file that is not an icon is as good as none.
TEST(Startup, UnreadableIconEndsWithStatusOne) {
  support::TempDir work;
  support::put_resources(work.path(), Resources::kInfoOnly);
  { std::ofstream(work / "appicon_icon.ico") << "not an icon"; }
  App app(work.path(), FERROWYN_BINARY);
  EXPECT_FALSE(app.wait_ready());
  EXPECT_EQ(app.wait_exit(), 1);
  EXPECT_LE(line_count(app.stderr_text()), 1u) << app.stderr_text();
}

struct IconCase {
  const char* what;
  std::vector<support::IconEntry> entries;
};

class IconFileTest : public ::testing::TestWithParam<IconCase> {};

// A Windows icon starts the program whatever the storage of its pictures and their order.
TEST_P(IconFileTest, StartsTheProgram) {
  support::TempDir work;
  support::put_resources(work.path(), Resources::kInfoOnly);
  support::write_icon(work / "appicon_icon.ico", GetParam().entries);
  App app(work.path(), FERROWYN_BINARY);
  ASSERT_TRUE(app.wait_ready()) << app.stderr_text();
  app.close_window();
  EXPECT_EQ(app.wait_exit(), 0);
  EXPECT_EQ(app.stderr_text(), "");
}

using Storage = support::IconEntry::Storage;
constexpr support::Pixel kRed{220, 30, 30}, kGreen{30, 200, 60}, kBlue{40, 60, 230};

INSTANTIATE_TEST_SUITE_P(Startup, IconFileTest,
                         ::testing::Values(IconCase{"AllPng",
                                                    {{16, 16, kRed, Storage::kPng},
                                                     {32, 32, kGreen, Storage::kPng},
                                                     {256, 256, kBlue, Storage::kPng}}},
                                           IconCase{"Mixed",
                                                    {{16, 16, kRed, Storage::kBmp},
                                                     {48, 48, kGreen, Storage::kBmp},
                                                     {256, 256, kBlue, Storage::kPng}}},
                                           IconCase{"PngFirst",
                                                    {{256, 256, kBlue, Storage::kPng},
                                                     {32, 32, kGreen, Storage::kBmp}}}),
                         [](const auto& info) { return std::string(info.param.what); });

// A PNG file named like the icon is no icon: the program ends during start-up.
TEST(Startup, PngRenamedIcoEndsWithStatusOne) {
  support::TempDir work;
  support::put_resources(work.path(), Resources::kInfoOnly);
  support::write_solid(work / "appicon_icon.ico", 32, 32, kGreen, "PNG");
  App app(work.path(), FERROWYN_BINARY);
  EXPECT_FALSE(app.wait_ready());
  EXPECT_EQ(app.wait_exit(), 1);
  EXPECT_LE(line_count(app.stderr_text()), 1u) << app.stderr_text();
}

// Closing the main window through the window manager ends the program with status 0.
TEST(Startup, ClosingTheWindowEndsWithStatusZero) {
  support::TempDir work;
  support::put_resources(work.path());
  App app(work.path(), FERROWYN_BINARY);
  ASSERT_TRUE(app.wait_ready()) << app.stderr_text();
  EXPECT_EQ(app.send({"wm", "title", "."}), "Ferrowyn");
  app.close_window();
  EXPECT_EQ(app.wait_exit(), 0) << app.stderr_text();
  EXPECT_EQ(app.stdout_text(), "");
  EXPECT_EQ(app.stderr_text(), "");
}

// About dialogs open from the info icon close with the main window, and the status stays 0.
TEST(Startup, ClosingWithAboutDialogsOpenEndsWithStatusZero) {
  support::TempDir work;
  support::put_resources(work.path());
  App app(work.path(), FERROWYN_BINARY);
  ASSERT_TRUE(app.wait_ready()) << app.stderr_text();
  // The info icon is the General box's label that shows a picture.
  std::string icon;
  for (const std::string& label : app.find_all("TLabel", app.box("General"))) {
    if (!app.send({label, "cget", "-image"}).empty()) icon = label;
  }
  ASSERT_FALSE(icon.empty());
  app.click(icon);
  app.click(icon);
  EXPECT_EQ(app.dialog_titles(), (std::vector<std::string>{"Info", "Info"}));
  app.close_window();
  EXPECT_EQ(app.wait_exit(), 0) << app.stderr_text();
  EXPECT_EQ(app.stderr_text(), "");
}

// A second copy started beside the first gets its own application and closes on its own.
TEST(Startup, TwoCopiesCloseIndependently) {
  support::TempDir work;
  support::put_resources(work.path());
  App first(work.path(), FERROWYN_BINARY);
  App second(work.path(), FERROWYN_BINARY);
  ASSERT_TRUE(first.wait_ready()) << first.stderr_text();
  ASSERT_TRUE(second.wait_ready()) << second.stderr_text();
  EXPECT_NE(first.name(), second.name());
  second.close_window();
  EXPECT_EQ(second.wait_exit(), 0);
  EXPECT_TRUE(first.answers());
  first.close_window();
  EXPECT_EQ(first.wait_exit(), 0);
}

}  // namespace
