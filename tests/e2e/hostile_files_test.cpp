// Files that another user of a shared folder builds to hurt the program: a name swapped with a
// named pipe while the folder is scanned, and animations whose canvas is far beyond the area
// limit while each frame is tiny. The built program neither blocks nor dies: the scan and the
// "Save All" run end at such a file, and the window goes on answering.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/app_driver.h"
#include "support/image_factory.h"
#include "support/more_images.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace {

namespace fs = std::filesystem;
using support::App;
using support::Pixel;
using support::Reply;

Pixel shade(std::int64_t x, std::int64_t y) {
  return Pixel{static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 13), 120};
}

// Runs `step` over and over on a thread of its own while the object lives.
class Swapper {
 public:
  explicit Swapper(std::function<void()> step)
      : thread_([this, step = std::move(step)] {
          while (!stop_) step();
        }) {}
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

 private:
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    support::put_resources(work.path());
    app.emplace(work.path(), FERROWYN_BINARY);
    ASSERT_TRUE(app->wait_ready()) << app->stderr_text();
  }
  void TearDown() override {
    if (!app || app->exited()) return;
    app->close_window();
    EXPECT_EQ(app->wait_exit(), 0);
  }

  support::TempDir work, src, out;
  std::optional<App> app;
};

// Another user swaps each image's name with a named pipe's, again and again, while the folder is
// scanned and its first image previewed: every scan ends, taking the image or refusing the pipe,
// and the window answers after each.
TEST_F(HostileFiles, NameSwappedWithPipeWhileScanning) {
  const char* names[] = {"a.png", "b.jpg", "c.webp"};
  const char* formats[] = {"PNG", "JPEG", "WEBP"};
  for (int i = 0; i < 3; ++i) {
    support::write_image(src / names[i], 32, 24, shade, formats[i]);
    // The pipe's own name ends like no image, so that only the swap brings it into the scan.
    ASSERT_EQ(mkfifo((src / (std::string(names[i]) + ".pipe")).c_str(), 0644), 0);
  }
  std::atomic<long> swaps = 0;
  int scanned = 0, refused = 0;
  {
    const Swapper swapper([&] {
      for (const char* name : names) {
        const fs::path image = src / name;
        const fs::path pipe = src / (std::string(name) + ".pipe");
        if (renameat2(AT_FDCWD, image.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE) == 0) {
          ++swaps;
        }
      }
    });
    const support::Watchdog bound("scanning a folder whose names are swapped with pipes",
                                  std::chrono::seconds(120));
    for (int round = 0; round < 30; ++round) {
      const Reply reply = app->scan(src.path());
      ++(reply.ok ? scanned : refused);
      ASSERT_TRUE(app->answers()) << "round " << round;
    }
  }
  EXPECT_GT(swaps.load(), 0);
  EXPECT_EQ(scanned + refused, 30);
}

// A few tiny frames on a canvas whose area, once for each frame, lies beyond the area limit. The
// run ends at that file with the limit's error text, writes nothing for it, and the program lives
// on: another run of a good folder succeeds.
TEST_F(HostileFiles, AnimationBeyondTheAreaLimitEndsSaveAll) {
  support::write_webp_animation(src / "frames.webp", 11000, 11000, 3);
  support::write_image(src / "good.png", 16, 12, shade);
  const std::vector<std::string> order = support::listing(src.path());
  ASSERT_EQ(order.size(), 2u);
  // The header alone is within the limits: the scan lists both files.
  app->scan(src.path());
  EXPECT_EQ(app->rows().size(), 2u);
  EXPECT_TRUE(app->answers());

  const Reply saved = app->save_all(out.path());
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.text, "image area exceeds limit '" + (src / "frames.webp").string() + "'");
  const bool first = order.front() == "frames.webp";
  EXPECT_EQ(app->status_text(), std::string("processing of ") + (first ? "1" : "2") + " / 2 ...");
  EXPECT_EQ(support::listing(out.path()),
            first ? std::vector<std::string>{} : std::vector<std::string>{"good_modificated.png"});
  ASSERT_FALSE(app->exited());
  EXPECT_TRUE(app->answers());

  support::TempDir other;
  support::write_image(other / "fine.png", 10, 8, shade);
  ASSERT_TRUE(app->scan(other.path()).ok);
  const Reply resaved = app->save_all(out.path());
  EXPECT_TRUE(resaved.ok) << resaved.text;
  EXPECT_TRUE(fs::exists(out / "fine_modificated.png"));
}

// The same canvas in a GIF (the file named like a PNG, so that the scan takes it) reads fine,
// since its frames are tiny; written as a WebP animation it would end the process inside the
// library's encoder. The run ends at the write instead, with the limit's error text.
TEST_F(HostileFiles, GifOnAHugeScreenIsNotWrittenAsWebp) {
  support::write_gif_on_screen(src / "screen.png", 11000, 11000, 3);
  ASSERT_TRUE(app->scan(src.path()).ok);
  app->retype(app->field("Save All", "Format: "), "webp");
  const Reply saved = app->save_all(out.path());
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.text,
            "image area exceeds limit '" + (out / "screen_modificated.webp").string() + "'");
  EXPECT_EQ(app->status_text(), "processing of 1 / 1 ...");
  EXPECT_EQ(support::listing(out.path()), std::vector<std::string>{});
  ASSERT_FALSE(app->exited());
  EXPECT_TRUE(app->answers());
  // Written as GIF, the same frames pass.
  app->retype(app->field("Save All", "Format: "), "gif");
  const Reply as_gif = app->save_all(out.path());
  EXPECT_TRUE(as_gif.ok) << as_gif.text;
  EXPECT_TRUE(fs::exists(out / "screen_modificated.gif"));
}

}  // namespace
