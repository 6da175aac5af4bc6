// The folder scan and the preview, each against a peer measured in the same run:
//  - a scan of 2,000 small images through the "Select Folder" button (listing, header reads,
//    table rows, first preview and redraw) against ImageMagick's `identify -ping` reading the
//    same files in one process;
//  - the time per image of a scan of 5,000 images against that of a scan of 500;
//  - a scan of 30 WebP photos of 4000 x 3000 against a scan of the same photos as JPEG, and the
//    header reads alone of the same files;
//  - the preview of a 6000 x 4000 JPEG (a click on its row) against the same preview made from
//    a full-size decode: the whole image read, shrunk to the same size with the same filter and
//    exported as RGBA.
// The lines after the table give the ratios and their goals.
//
// Needs an X display; run it as
//   scripts/with-display build/bench/scan_bench
#include <benchmark/benchmark.h>
#include <wand/MagickWand.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "magick/loader.h"
#include "support/bench_support.h"
#include "support/editor_fixture.h"
#include "support/image_factory.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScanCount = 2000;
constexpr int kSmallScan = 500;
constexpr int kLargeScan = 5000;
constexpr std::int64_t kPhotoWidth = 6000;
constexpr std::int64_t kPhotoHeight = 4000;
constexpr int kWebpPhotos = 30;
constexpr std::int64_t kWebpWidth = 4000;
constexpr std::int64_t kWebpHeight = 3000;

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

// The preview folder: the large photo and a tiny image to click away to.
const fs::path& preview_folder() {
  static support::TempDir dir;
  static bool made = false;
  if (!made) {
    bench::write_photo(dir / "photo.jpg", kPhotoWidth, kPhotoHeight, 1);
    support::write_image(dir / "tiny.png", 8, 6, noise, "PNG");
    made = true;
  }
  return dir.path();
}

// The same photos twice, as WebP in one folder and as JPEG in the other.
struct PhotoFolders {
  fs::path webp, jpeg;
};

const PhotoFolders& photo_folders() {
  static support::TempDir root;
  static PhotoFolders folders;
  if (folders.webp.empty()) {
    folders = {root / "webp", root / "jpeg"};
    fs::create_directories(folders.webp);
    fs::create_directories(folders.jpeg);
    for (int i = 0; i < kWebpPhotos; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "photo_%02d", i);
      const auto seed = static_cast<std::uint32_t>(i + 1);
      bench::write_photo(folders.webp / (std::string(name) + ".webp"), kWebpWidth, kWebpHeight,
                         seed, "WEBP");
      bench::write_photo(folders.jpeg / (std::string(name) + ".jpg"), kWebpWidth, kWebpHeight,
                         seed);
    }
  }
  return folders;
}

std::size_t line_count(const fs::path& file) {
  std::ifstream in(file);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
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
  bench::run_program(args, listing);
  bool identified = true;
  bench::paired(
      state, [&] { return bench::seconds([&] { e.scan(folder); }); },
      [&] {
        return bench::seconds(
            [&] { identified = bench::run_program(args, listing) == 0 && identified; });
      });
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
    return bench::seconds([&] { e.scan(folder); });
  };
  bench::paired(
      state, [&] { return rescan(large); }, [&] { return rescan(small); }, kLargeScan, kSmallScan);
  check_scan(state, e, kSmallScan);
}

// The scan of 30 WebP photos against the scan of the same photos as JPEG: the header reads of
// both formats are header reads only.
void BM_ScanWebp30_VsJpeg30(benchmark::State& state) {
  Editor& e = editor();
  const PhotoFolders& folders = photo_folders();
  e.scan(folders.webp);
  e.scan(folders.jpeg);
  bench::paired(
      state, [&] { return bench::seconds([&] { e.scan(folders.webp); }); },
      [&] { return bench::seconds([&] { e.scan(folders.jpeg); }); });
  check_scan(state, e, kWebpPhotos);
}

// The header reads alone of the same 30 WebP photos against those of the JPEG photos: the part
// of the scan that reads each file (the scan above adds the first preview, which decodes one
// picture whole: a WebP picture cannot be decoded at a reduced size as a JPEG one can).
void BM_HeadersWebp30_VsJpeg30(benchmark::State& state) {
  const PhotoFolders& folders = photo_folders();
  const std::vector<fs::path> webp = files_of(folders.webp);
  const std::vector<fs::path> jpeg = files_of(folders.jpeg);
  std::int64_t pixels = 0;
  auto read_headers = [&](const std::vector<fs::path>& files) {
    return bench::seconds([&] {
      for (const fs::path& file : files) {
        const magick::ImageInfo info = magick::ping(file);
        pixels += info.width * info.height;
      }
    });
  };
  read_headers(webp);
  read_headers(jpeg);
  bench::paired(
      state, [&] { return read_headers(webp); }, [&] { return read_headers(jpeg); });
  benchmark::DoNotOptimize(pixels);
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
  bench::paired(
      state,
      [&] {
        e.click_row("tiny.png");
        return bench::seconds([&] { e.click_row("photo.jpg"); });
      },
      [&] { return bench::seconds(full_decode); });
  if (!decoded) state.SkipWithError("the full-size decode failed");
  if (!e.editor->current_preview_image || e.editor->current_preview_image->width != width ||
      e.editor->current_preview_image->height != height) {
    state.SkipWithError("the photo was not previewed at the fitted size");
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

BENCHMARK(BM_Scan2000_VsIdentifyPing)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ScanPerImage_5000Vs500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanWebp30_VsJpeg30)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_HeadersWebp30_VsJpeg30)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Preview6000x4000_VsFullDecode)->Unit(benchmark::kMillisecond)->Iterations(7);

// The console report, then each ratio with its goal. Neither copyable nor movable.
class Reporter : public bench::RatioReporter {
 protected:
  void summarize() override {
    ratio_line("scan of 2000 images vs identify -ping", "BM_Scan2000_VsIdentifyPing", 1.5);
    ratio_line("scan time per image, 5000 images vs 500", "BM_ScanPerImage_5000Vs500", 1.3);
    ratio_line("scan of 30 WebP photos of 4000x3000 vs the same as JPEG", "BM_ScanWebp30_VsJpeg30",
               2);
    ratio_line("header reads of 30 WebP photos of 4000x3000 vs the same as JPEG",
               "BM_HeadersWebp30_VsJpeg30", 2);
    ratio_line("preview of a 6000x4000 JPEG vs a full-size decode",
               "BM_Preview6000x4000_VsFullDecode", 0.4);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();
  return 0;
}
