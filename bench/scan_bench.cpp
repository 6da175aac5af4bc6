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
  const bool ok =
      MagickConstituteImage(wand, static_cast<std::size_t>(w), static_cast<std::size_t>(h), "RGB",
                            CharPixel, rgb.data()) != MagickFalse &&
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
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

// Seconds that `work` takes.
template <typename Work>
double seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the program's side and its peer in turn, once each per iteration, so that both see the
// same machine; each side returns the seconds it measured. The counters hold the median of each
// side in milliseconds (per item when the units are the item counts) and their ratio.
template <typename Ours, typename Peer>
void paired(benchmark::State& state, Ours&& ours, Peer&& peer, double ours_units = 1,
            double peer_units = 1) {
  std::vector<double> ours_times, peer_times;
  for (auto _ : state) {
    ours_times.push_back(ours() / ours_units);
    peer_times.push_back(peer() / peer_units);
  }
  const double a = median(ours_times), b = median(peer_times);
  state.counters["ours_ms"] = a * 1e3;
  state.counters["peer_ms"] = b * 1e3;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}

// The scan's goals are checked on what the scan left: every image listed and one previewed.
void check_scan(benchmark::State& state, Editor& e, int count) {
  if (static_cast<int>(e.shown_rows().size()) != count || !e.preview_shown()) {
    state.SkipWithError("the scan did not list every image");
  }
}

// The program's scan of 2,000 images against identify -ping of the same files.
void BM_Scan2000_VsIdentifyPing(benchmark::State& state) {
  Editor& e = editor();
  const fs::path folder = small_folder(kScanCount);
  std::vector<std::string> args = {"identify", "-ping", "-format", "%w %h %m\n"};
  for (const fs::path& path : files_of(folder)) args.push_back(path.string());
  support::TempDir out;
  const fs::path listing = out / "identify.txt";
  // Untimed first rounds fill the file cache and load the coders.
  e.scan(folder);
  run_program(args, listing);
  bool identified = true;
  paired(
      state, [&] { return seconds([&] { e.scan(folder); }); },
      [&] { return seconds([&] { identified = run_program(args, listing) == 0 && identified; }); });
  check_scan(state, e, kScanCount);
  if (!identified || line_count(listing) != static_cast<std::size_t>(kScanCount)) {
    state.SkipWithError("identify did not list every image");
  }
}

// The time per image of a scan of 5,000 images against that of a scan of 500.
void BM_ScanPerImage_5000Vs500(benchmark::State& state) {
  Editor& e = editor();
  const fs::path large = small_folder(kLargeScan);
  const fs::path small = small_folder(kSmallScan);
  // Each timed scan follows an untimed one of the same folder, so that both clear as many rows
  // as they add.
  auto rescan = [&](const fs::path& folder) {
    e.scan(folder);
    return seconds([&] { e.scan(folder); });
  };
  paired(
      state, [&] { return rescan(large); }, [&] { return rescan(small); }, kLargeScan, kSmallScan);
  check_scan(state, e, kSmallScan);
}

// The preview of the large photo (a click on its row, after a click on another row) against
// the same preview from a full-size decode: read whole, shrunk with the loader's filter to the
// same size, exported as RGBA.
void BM_Preview6000x4000_VsFullDecode(benchmark::State& state) {
  Editor& e = editor();
  const fs::path photo = preview_folder() / "photo.jpg";
  e.scan(preview_folder());
  const auto [width, height] =
      magick::fit_size(kPhotoWidth, kPhotoHeight, e.editor->image_preview_box->winfo("width"),
                       e.editor->image_preview_box->winfo("height"));
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width * height * 4));
  bool decoded = true;
  auto full_decode = [&] {
    MagickWand* wand = NewMagickWand();
    decoded =
        MagickReadImage(wand, photo.c_str()) != MagickFalse &&
        MagickResizeImage(wand, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                          TriangleFilter, 1.0) != MagickFalse &&
        MagickExportImagePixels(wand, 0, 0, static_cast<std::size_t>(width),
                                static_cast<std::size_t>(height), "RGBA", CharPixel,
                                rgba.data()) != MagickFalse &&
        decoded;
    DestroyMagickWand(wand);
    benchmark::DoNotOptimize(rgba.data());
  };
  full_decode();
  paired(
      state,
      [&] {
        e.click_row("tiny.png");
        return seconds([&] { e.click_row("photo.jpg"); });
      },
      [&] { return seconds(full_decode); });
  if (!decoded) state.SkipWithError("the full-size decode failed");
  if (!e.editor->current_preview_image || e.editor->current_preview_image->width != width ||
      e.editor->current_preview_image->height != height) {
    state.SkipWithError("the photo was not previewed at the fitted size");
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

BENCHMARK(BM_Scan2000_VsIdentifyPing)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ScanPerImage_5000Vs500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Preview6000x4000_VsFullDecode)->Unit(benchmark::kMillisecond)->Iterations(7);

// The console report, then each ratio with its goal.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto it = run.counters.find("ratio");
      if (it != run.counters.end()) ratios_[run.run_name.function_name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    line("scan of 2000 images vs identify -ping", "BM_Scan2000_VsIdentifyPing", 1.5);
    line("scan time per image, 5000 images vs 500", "BM_ScanPerImage_5000Vs500", 1.3);
    line("preview of a 6000x4000 JPEG vs a full-size decode", "BM_Preview6000x4000_VsFullDecode",
         0.4);
  }

 private:
  void line(const char* what, const std::string& benchmark, double goal) const {
    const auto it = ratios_.find(benchmark);
    if (it == ratios_.end() || it->second <= 0) {
      std::printf("ratio: %s: not measured\n", what);
      return;
    }
    std::printf("ratio: %s: %.2fx (goal <= %.2fx) %s\n", what, it->second, goal,
                it->second <= goal ? "met" : "MISSED");
  }

  std::map<std::string, double> ratios_;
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
