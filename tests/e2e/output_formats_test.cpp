// Output formats typed into the format field: the raster formats the library writes as a plain
// file are written, those that would open a window, run a program or write vector or script
// content are refused, and none of them starts a process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/app_driver.h"
#include "support/image_factory.h"
#include "support/magick_cli.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using support::App;
using support::Pixel;
using support::Reply;

// What the system's `identify` says of a file: format, width and height.
std::string identify(const fs::path& file) {
  return support::run_identify({"-format", "%m %w %h\n", file.string()});
}

// The programs that the library's delegates for showing and printing would start, and a few
// more, stand ready on PATH ahead of the real ones; each leaves a mark when it runs. Neither
// copyable nor movable.
class ProgramTraps {
 public:
  ProgramTraps() : old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    for (const char* name : {"display", "lpr", "lp", "xdg-open", "ffmpeg", "gs"}) {
      const fs::path trap = bin_ / name;
      std::ofstream(trap) << "#!/bin/sh\n: > '" << (marks_ / name).string() << "'\n";
      fs::permissions(trap, fs::perms::owner_all);
    }
    setenv("PATH", (bin_.path().string() + ":" + old_path_).c_str(), 1);
  }
  ~ProgramTraps() { setenv("PATH", old_path_.c_str(), 1); }
  ProgramTraps(const ProgramTraps&) = delete;
  ProgramTraps& operator=(const ProgramTraps&) = delete;

  // The names of the traps that ran.
  std::vector<std::string> sprung() const { return support::listing(marks_.path()); }

 private:
  support::TempDir bin_, marks_;
  std::string old_path_;
};

class TypedFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    support::put_resources(work.path());
    support::write_image(src / "photo.png", 24, 16, [](std::int64_t x, std::int64_t y) {
      return Pixel{static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 15), 90};
    });
  }

  // Starts the program, scans the source folder, types `format` into the format field and
  // presses "Save All".
  Reply save_as(const std::string& format) {
    app.emplace(work.path(), FERROWYN_BINARY);
    if (!app->wait_ready()) return {false, "not started: " + app->stderr_text()};
    const Reply scanned = app->scan(src.path());
    if (!scanned.ok) return scanned;
    app->retype(app->field("Save All", "Format: "), format);
    return app->save_all(out.path());
  }

  void TearDown() override {
    if (!app || app->exited()) return;
    app->close_window();
    EXPECT_EQ(app->wait_exit(), 0);
  }

  support::TempDir work, src, out;
  std::optional<App> app;
};

// Formats that the library writes as a plain file are written, and `identify` reads them back
// as such.
TEST_F(TypedFormat, PlainRasterFormatsAreWritten) {
  struct Case {
    const char* typed;
    const char* identified;
  };
  for (const Case& c : {Case{"tga", "TGA"}, Case{"ppm", "PPM"}, Case{"jp2", "JP2"}}) {
    SCOPED_TRACE(c.typed);
    const Reply reply = save_as(c.typed);
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(app->status_text(), "All images saved successfully in " + out.path().string());
    const fs::path written = out / (std::string("photo_modificated.") + c.typed);
    EXPECT_EQ(identify(written), std::string(c.identified) + " 24 16\n");
    TearDown();
  }
}

// Names that would show the image in a window or print it end the run at the first file with
// the program's text or the policy's refusal, write nothing and start no program.
TEST_F(TypedFormat, WindowAndPrintFormatsAreRefused) {
  ProgramTraps traps;
  struct Case {
    const char* typed;
    const char* text;
  };
  for (const Case& c :
       {Case{"show", "'show' is unsupported format"},
        Case{"print", "'print' is unsupported format"}, Case{"win", "'win' is unsupported format"},
        // The policy's refusal is worded by the library, so only its outcome is ours to check.
        Case{"x", nullptr}, Case{"svg", nullptr}}) {
    SCOPED_TRACE(c.typed);
    const Reply reply = save_as(c.typed);
    EXPECT_FALSE(reply.ok);
    if (c.text != nullptr) {
      EXPECT_NE(reply.text.find(c.text), std::string::npos) << reply.text;
    }
    EXPECT_EQ(app->status_text(), "processing of 1 / 1 ...");
    EXPECT_TRUE(app->answers());
    EXPECT_EQ(app->dialog_titles(), std::vector<std::string>{});
    EXPECT_EQ(support::listing(out.path()), std::vector<std::string>{});
    TearDown();
  }
  EXPECT_EQ(traps.sprung(), std::vector<std::string>{});
}

}  // namespace
