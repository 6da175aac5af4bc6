// The folder scan and the preview, each against a peer measured in the same run:
//  - a scan of 2,000 small images through the "Select Folder" button (listing, header reads,
//    table rows, first preview and redraw) against ImageMagick's `identify -ping` reading the
//    same files in one process;
//  - the time per image of a scan of 5,000 images against that of a scan of 500;
//  - the preview of a 6000 x 4000 JPEG (a click on its row) against the same preview made from
//    a full-size decode: the whole image read, shrunk to the same size with the same filter and
//    exported as RGBA.
// The lines after the table give the ratios and their goals.
//
// Needs an X display; run it as
//   scripts/with-display build/bench/scan_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wand/MagickWand.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "magick/library.h"
#include "magick/loader.h"
#include "support/editor_fixture.h"
#include "support/image_factory.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kScanCount = 2000;
constexpr int kSmallScan = 500;
constexpr int kLargeScan = 5000;
constexpr std::int64_t kPhotoWidth = 6000;
constexpr std::int64_t kPhotoHeight = 4000;

// The main window as the GUI tests build it, with the stand-in folder chooser. Neither copyable
// nor movable.
class Editor : public support::EditorFixture {
 public:
  Editor() { build(); }
  ~Editor() override = default;
  void TestBody() override {}

  using EditorFixture::click_row;
  using EditorFixture::editor;
  using EditorFixture::files;
  using EditorFixture::preview_shown;
  using EditorFixture::pump;
  using EditorFixture::scan;
  using EditorFixture::shown_rows;
};

Editor& editor() {
  static Editor instance;
  return instance;
}

// A small noisy picture, so that the files are real encoder output rather than flat colour.
support::Pixel noise(std::int64_t x, std::int64_t y) {
  const auto v = static_cast<std::uint32_t>((x * 7919 + y * 104729) ^ (x * y * 31));
  return {static_cast<std::uint8_t>(x * 4 + (v & 15)), static_cast<std::uint8_t>(y * 5 + (v >> 4)),
          static_cast<std::uint8_t>(v >> 8)};
}

// A folder of `count` small images, PNG and JPEG in turn (copies of two encoded files).
fs::path small_folder(int count) {
  static support::TempDir root;
  static std::map<int, fs::path> folders;
  auto& folder = folders[count];
  if (folder.empty()) {
    const fs::path png = root / "seed.png";
    const fs::path jpeg = root / "seed.jpg";
    if (!fs::exists(png)) {
      support::write_image(png, 64, 48, noise, "PNG");
      support::write_image(jpeg, 64, 48, noise, "JPEG");
    }
    folder = root / ("scan_" + std::to_string(count));
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "img_%05d.%s", i, i % 2 == 0 ? "png" : "jpg");
      fs::copy_file(i % 2 == 0 ? png : jpeg, folder / name);
    }
  }
  return folder;
}

std::vector<fs::path> files_of(const fs::path& folder) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder)) paths.push_back(entry.path());
  return paths;
}

// Writes a w x h photo-like JPEG: smooth gradients and waves with fine noise on top, so that
// the encoder and the decoder have a photo's amount of detail to work through.
void write_photo(const fs::path& path, std::int64_t w, std::int64_t h, std::uint32_t seed) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w * h * 3));
  std::uint32_t state = seed * 2654435761u + 1;
  std::size_t i = 0;
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int grain = static_cast<int>(state & 31) - 16;
      const int base_r = static_cast<int>(x * 200 / w) + 30;
      const int base_g = static_cast<int>(y * 180 / h) + 40;
      const int base_b = static_cast<int>(((x / 37 + y / 23 + seed) % 64) * 2) + 60;
      rgb[i++] = static_cast<unsigned char>(std::clamp(base_r + grain, 0, 255));
      rgb[i++] = static_cast<unsigned char>(std::clamp(base_g + grain, 0, 255));
      rgb[i++] = static_cast<unsigned char>(std::clamp(base_b + grain / 2, 0, 255));
    }
  }
  magick::start();
  MagickWand* wand = NewMagickWand();
  const bool ok = MagickConstituteImage(wand, static_cast<std::size_t>(w),
                                        static_cast<std::size_t>(h), "RGB", CharPixel,
                                        rgb.data()) != MagickFalse &&
                  MagickSetImageFormat(wand, "JPEG") != MagickFalse &&
                  MagickSetImageCompressionQuality(wand, 90) != MagickFalse &&
                  MagickWriteImage(wand, ("JPEG:" + path.string()).c_str()) != MagickFalse;
  DestroyMagickWand(wand);
  if (!ok) throw std::runtime_error("could not write " + path.string());
}

// The preview folder: the large photo and a tiny image to click away to.
const fs::path& preview_folder() {
  static support::TempDir dir;
  static bool made = false;
  if (!made) {
    write_photo(dir / "photo.jpg", kPhotoWidth, kPhotoHeight, 1);
    support::write_image(dir / "tiny.png", 8, 6, noise, "PNG");
    made = true;
  }
  return dir.path();
}

// Runs a program with an argument vector, its output into a file; returns its exit status.
int run_program(const std::vector<std::string>& args, const fs::path& output) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t line_count(const fs::path& file) {
  std::ifstream in(file);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// One scan through the button; the first, untimed, one warms the file cache and the table.
void scan_folder(benchmark::State& state, const fs::path& folder, int count) {
  Editor& e = editor();
  e.scan(folder);
  for (auto _ : state) e.scan(folder);
  if (static_cast<int>(e.shown_rows().size()) != count || !e.preview_shown()) {
    state.SkipWithError("the scan did not list every image");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Scan2000_Program(benchmark::State& state) {
  scan_folder(state, small_folder(kScanCount), kScanCount);
}

void BM_Scan2000_IdentifyPing(benchmark::State& state) {
  const fs::path folder = small_folder(kScanCount);
  std::vector<std::string> args = {"identify", "-ping", "-format", "%w %h %m\n"};
  for (const fs::path& path : files_of(folder)) args.push_back(path.string());
  support::TempDir out;
  const fs::path listing = out / "identify.txt";
  run_program(args, listing);
  for (auto _ : state) {
    if (run_program(args, listing) != 0) state.SkipWithError("identify failed");
  }
  if (line_count(listing) != static_cast<std::size_t>(kScanCount)) {
    state.SkipWithError("identify did not list every image");
  }
  state.SetItemsProcessed(state.iterations() * kScanCount);
}

void BM_ScanPerImage(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  scan_folder(state, small_folder(count), count);
}

void BM_Preview6000x4000_Program(benchmark::State& state) {
  Editor& e = editor();
  e.scan(preview_folder());
  for (auto _ : state) {
    state.PauseTiming();
    e.click_row("tiny.png");
    state.ResumeTiming();
    e.click_row("photo.jpg");
  }
  const auto expected = magick::fit_size(kPhotoWidth, kPhotoHeight,
                                         e.editor->image_preview_box->winfo("width"),
                                         e.editor->image_preview_box->winfo("height"));
  if (!e.editor->current_preview_image ||
      e.editor->current_preview_image->width != expected.first ||
      e.editor->current_preview_image->height != expected.second) {
    state.SkipWithError("the photo was not previewed at the fitted size");
  }
  state.SetLabel(std::to_string(expected.first) + "x" + std::to_string(expected.second));
}

void BM_Preview6000x4000_FullDecode(benchmark::State& state) {
  Editor& e = editor();
  const fs::path photo = preview_folder() / "photo.jpg";
  const auto [width, height] = magick::fit_size(kPhotoWidth, kPhotoHeight,
                                                e.editor->image_preview_box->winfo("width"),
                                                e.editor->image_preview_box->winfo("height"));
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width * height * 4));
  for (auto _ : state) {
    MagickWand* wand = NewMagickWand();
    const bool ok =
        MagickReadImage(wand, photo.c_str()) != MagickFalse &&
        MagickResizeImage(wand, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                          TriangleFilter, 1.0) != MagickFalse &&
        MagickExportImagePixels(wand, 0, 0, static_cast<std::size_t>(width),
                                static_cast<std::size_t>(height), "RGBA", CharPixel,
                                rgba.data()) != MagickFalse;
    DestroyMagickWand(wand);
    if (!ok) state.SkipWithError("the full-size decode failed");
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

BENCHMARK(BM_Scan2000_Program)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Scan2000_IdentifyPing)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanPerImage)
    ->Arg(kSmallScan)
    ->Arg(kLargeScan)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_Preview6000x4000_Program)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Preview6000x4000_FullDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

// The console report, then each ratio with its goal.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.skipped) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    ratio("scan of 2000 images vs identify -ping", time("BM_Scan2000_Program"),
          time("BM_Scan2000_IdentifyPing"), 1.5);
    const std::string small = "BM_ScanPerImage/" + std::to_string(kSmallScan);
    const std::string large = "BM_ScanPerImage/" + std::to_string(kLargeScan);
    ratio("scan time per image, 5000 images vs 500", time(large + "/iterations:5") / kLargeScan,
          time(small + "/iterations:5") / kSmallScan, 1.3);
    ratio("preview of a 6000x4000 JPEG vs a full-size decode",
          time("BM_Preview6000x4000_Program"), time("BM_Preview6000x4000_FullDecode"), 0.4);
  }

 private:
  double time(const std::string& prefix) const {
    for (const auto& [name, t] : times_) {
      if (name.rfind(prefix, 0) == 0) return t;
    }
    return 0;
  }
  static void ratio(const char* what, double ours, double peer, double goal) {
    if (ours <= 0 || peer <= 0) {
      std::printf("ratio: %s: not measured\n", what);
      return;
    }
    const double r = ours / peer;
    std::printf("ratio: %s: %.2fx (goal <= %.2fx) %s\n", what, r, goal,
                r <= goal ? "met" : "MISSED");
  }

  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();
  return 0;
}
