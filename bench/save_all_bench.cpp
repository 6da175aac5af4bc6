// The "Save All" run against batch tools, and its memory over a long run:
//  - Save All of 20 camera-sized photos of 4000 x 3000 (JPEG), resize box on at 1000 x 750 (a
//    quarter of each side, so that the decoder may work at a reduced scale), format "JPEG",
//    through the button, against `mogrify -path OUT -resize 1000x750! -format jpeg` on the same
//    files. Both use the library's defaults (the source's JPEG quality, the same filter) and the
//    same thread count, since mogrify inherits this process's environment;
//  - the same run against `vipsthumbnail --size 1000x750!` at the same JPEG quality, when the
//    machine has vipsthumbnail (it is no dependency of the program: measured where found);
//  - the same photos resized to 3000 x 2250, which keeps more than a quarter of each side, so
//    that every picture is decoded whole as before, against mogrify likewise;
//  - the peak memory (VmHWM) of a process that scans and saves 200 photos against one that does
//    the same with 20, each in a fresh child process (this program started again with
//    --memory-run), and the library objects alive after each run against those before it.
// The lines after the table give the ratios and their goals.
//
// Needs an X display; run it as
//   scripts/with-display build/bench/save_all_bench
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wand/MagickWand.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "magick/library.h"
#include "support/bench_support.h"
#include "support/editor_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 20;
constexpr std::int64_t kPhotoWidth = 4000;
constexpr std::int64_t kPhotoHeight = 3000;
// The shrinking run's size, a quarter of each side, and one that keeps three quarters of each.
constexpr std::int64_t kTargetWidth = 1000;
constexpr std::int64_t kTargetHeight = 750;
constexpr std::int64_t kMildWidth = 3000;
constexpr std::int64_t kMildHeight = 2250;
// The memory runs use smaller photos, so that a slow growth per file is not hidden behind one
// large image's working set.
constexpr std::int64_t kMemoryWidth = 2000;
constexpr std::int64_t kMemoryHeight = 1500;
constexpr int kMemorySmallRun = 20;
constexpr int kMemoryLargeRun = 200;

// The main window as the GUI tests build it, with the stand-in folder chooser, set up for the
// run being measured: resize box on at the run's size, format "JPEG". Neither copyable nor
// movable.
class Editor : public support::EditorFixture {
 public:
  Editor() { build(); }
  ~Editor() override = default;
  void TestBody() override {}

  // Scans `folder` and switches the resize box on at width x height with the format "JPEG".
  void prepare(const fs::path& folder, std::int64_t width = kTargetWidth,
               std::int64_t height = kTargetHeight) {
    scan(folder);
    if (!editor->resize_frame->is_activated()) click(editor->resize_frame->checkbutton);
    paste_text(editor->resize_modificator->resize_width_entry, std::to_string(width));
    paste_text(editor->resize_modificator->resize_height_entry, std::to_string(height));
    paste_text(*editor->format_option, "JPEG");
    const auto size = editor->resize_modificator->get_dimensions();
    if (!editor->resize_frame->is_activated() || !size || (*size)[0] != width ||
        (*size)[1] != height ||
        editor->format_option->get() != "JPEG") {
      throw std::runtime_error("the editor could not be set up for the run");
    }
  }
  // Whether the last run ended with its final text for `folder`.
  bool finished(const fs::path& folder) {
    return status_text() == "All images saved successfully in " + folder.string();
  }

  using EditorFixture::editor;
  using EditorFixture::save_to;
};

std::string photo_name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "photo_%03d.jpg", i);
  return name;
}

// The 20 large photos of the timed run.
const fs::path& photo_folder() {
  static support::TempDir dir;
  static bool made = false;
  if (!made) {
    for (int i = 0; i < kPhotos; ++i) {
      bench::write_photo(dir / photo_name(i), kPhotoWidth, kPhotoHeight,
                         static_cast<std::uint32_t>(i));
    }
    made = true;
  }
  return dir.path();
}

std::vector<fs::path> jpegs_in(const fs::path& folder) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Count and total size of the files in a folder.
std::pair<std::size_t, std::uintmax_t> contents(const fs::path& folder) {
  std::size_t count = 0;
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++count;
    bytes += entry.file_size();
  }
  return {count, bytes};
}

std::string geometry(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height) + "!";
}

// Output sizes of each side, to show that they encode at the same quality.
std::uintmax_t program_bytes = 0, mogrify_bytes = 0, vips_bytes = 0;

// Save All through the button at width x height against a peer program on the same 20 photos,
// paired run by run. `peer_args` is the peer's command without the photos, which follow it;
// the peer writes into `peer_out`. Leaves the output sizes of both sides.
void save_all_against(benchmark::State& state, std::int64_t width, std::int64_t height,
                      std::vector<std::string> peer_args, const support::TempDir& peer_out,
                      std::uintmax_t& ours_bytes_out, std::uintmax_t& peer_bytes_out) {
  Editor e;
  e.prepare(photo_folder(), width, height);
  support::TempDir ours_out;
  for (const fs::path& path : jpegs_in(photo_folder())) peer_args.push_back(path.string());
  // Untimed first rounds fill the file cache and load the coders.
  e.save_to(ours_out.path());
  bool peer_ok = bench::run_program(peer_args) == 0;
  bench::paired(
      state, [&] { return bench::seconds([&] { e.save_to(ours_out.path()); }); },
      [&] {
        return bench::seconds([&] { peer_ok = bench::run_program(peer_args) == 0 && peer_ok; });
      });
  const auto [ours_count, ours_bytes] = contents(ours_out.path());
  const auto [peer_count, peer_bytes] = contents(peer_out.path());
  if (!e.finished(ours_out.path()) || ours_count != kPhotos) {
    state.SkipWithError("the run did not finish");
  }
  if (!peer_ok || peer_count != kPhotos) state.SkipWithError("the peer did not write every photo");
  ours_bytes_out = ours_bytes;
  peer_bytes_out = peer_bytes;
}

std::vector<std::string> mogrify_args(const support::TempDir& out, std::int64_t width,
                                      std::int64_t height) {
  return {"mogrify", "-path",   out.path().string(), "-resize", geometry(width, height),
          "-format", "jpeg"};
}

// The camera-sized photos shrunk to a quarter of each side, against mogrify.
void BM_SaveAll20_VsMogrify(benchmark::State& state) {
  support::TempDir peer_out;
  save_all_against(state, kTargetWidth, kTargetHeight,
                   mogrify_args(peer_out, kTargetWidth, kTargetHeight), peer_out, program_bytes,
                   mogrify_bytes);
}

BENCHMARK(BM_SaveAll20_VsMogrify)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same run against vipsthumbnail, at the sources' JPEG quality (90); registered only where
// the machine has the program.
void BM_SaveAll20_VsVipsthumbnail(benchmark::State& state) {
  support::TempDir peer_out;
  std::uintmax_t ours_bytes = 0;
  save_all_against(state, kTargetWidth, kTargetHeight,
                   {"vipsthumbnail", "--size", geometry(kTargetWidth, kTargetHeight), "-o",
                    (peer_out / "%s.jpeg[Q=90]").string()},
                   peer_out, ours_bytes, vips_bytes);
}

// The photos resized to 3000 x 2250: more than a quarter of each side stays, so every picture
// is decoded whole; against mogrify.
void BM_SaveAll20_Mild_VsMogrify(benchmark::State& state) {
  support::TempDir peer_out;
  std::uintmax_t ours_bytes = 0, peer_bytes = 0;
  save_all_against(state, kMildWidth, kMildHeight, mogrify_args(peer_out, kMildWidth, kMildHeight),
                   peer_out, ours_bytes, peer_bytes);
}

BENCHMARK(BM_SaveAll20_Mild_VsMogrify)->Unit(benchmark::kMillisecond)->Iterations(3);

// Whether a program of that name is an executable file in a folder of PATH.
bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool have_vipsthumbnail = false;

// The peak resident size of this process so far, in KiB.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// The child's side of a memory run: scan `folder`, save it all, report on standard output.
int memory_run(const fs::path& folder) {
  Editor e;
  e.prepare(folder);
  support::TempDir out;
  const long peak_before = peak_kib();
  const std::size_t live_before = magick::live_objects();
  e.save_to(out.path());
  const std::size_t live_after = magick::live_objects();
  const long peak = peak_kib();
  const bool ok = e.finished(out.path()) && contents(out.path()).first == jpegs_in(folder).size();
  std::printf("peak_kib %ld peak_before_run_kib %ld live_before %zu live_after %zu ok %d\n", peak,
              peak_before, live_before, live_after, ok ? 1 : 0);
  return ok ? 0 : 1;
}

struct MemoryResult {
  long peak_kib = -1, peak_before_run_kib = -1;
  long live_before = -1, live_after = -1;
  bool ok = false;
};

// Starts this program again in a fresh process for one memory run over `folder`.
MemoryResult measure_memory(const fs::path& folder) {
  support::TempDir dir;
  const fs::path report = dir / "report.txt";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  MemoryResult result;
  if (bench::run_program({self, "--memory-run", folder.string()}, report) != 0) return result;
  std::ifstream in(report);
  std::string key;
  long ok = 0;
  in >> key >> result.peak_kib >> key >> result.peak_before_run_kib >> key >> result.live_before >>
      key >> result.live_after >> key >> ok;
  result.ok = in && ok == 1;
  return result;
}

// Folders of 20 and 200 photos of the memory size: 20 distinct photos, repeated under new names.
std::pair<fs::path, fs::path> memory_folders(const support::TempDir& root) {
  const fs::path small = root / "run_20";
  const fs::path large = root / "run_200";
  fs::create_directories(small);
  fs::create_directories(large);
  for (int i = 0; i < kMemorySmallRun; ++i) {
    bench::write_photo(small / photo_name(i), kMemoryWidth, kMemoryHeight,
                       static_cast<std::uint32_t>(i));
  }
  for (int i = 0; i < kMemoryLargeRun; ++i) {
    fs::copy_file(small / photo_name(i % kMemorySmallRun), large / photo_name(i));
  }
  return {small, large};
}

const char* env_or_unset(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "unset";
}

// The console report, then the time ratio with its goal and what makes the comparison fair.
// Neither copyable nor movable.
class Reporter : public bench::RatioReporter {
 protected:
  void summarize() override {
    std::printf(
        "threads: MAGICK_THREAD_LIMIT=%s OMP_NUM_THREADS=%s, library thread limit %llu "
        "(mogrify inherits the same environment and policy)\n",
        env_or_unset("MAGICK_THREAD_LIMIT"), env_or_unset("OMP_NUM_THREADS"),
        static_cast<unsigned long long>(GetMagickResourceLimit(ThreadResource)));
    std::printf("output bytes of the 20 photos at 1000x750: program %ju, mogrify %ju",
                program_bytes, mogrify_bytes);
    if (have_vipsthumbnail) std::printf(", vipsthumbnail %ju", vips_bytes);
    std::printf("\n");
    ratio_line("Save All of 20 photos 4000x3000 to 1000x750 vs mogrify", "BM_SaveAll20_VsMogrify",
               0.4);
    if (have_vipsthumbnail) {
      // No goal: the figure places the run against a tool built for making thumbnails.
      const auto r = ratio("BM_SaveAll20_VsVipsthumbnail");
      if (r) {
        std::printf("ratio: Save All of 20 photos 4000x3000 to 1000x750 vs vipsthumbnail: %.2fx\n",
                    *r);
      } else {
        std::printf("ratio: Save All of 20 photos 4000x3000 to 1000x750 vs vipsthumbnail: "
                    "not measured\n");
      }
    } else {
      std::printf("vipsthumbnail: not found on PATH, not measured\n");
    }
    ratio_line("Save All of 20 photos 4000x3000 to 3000x2250 (decoded whole) vs mogrify",
               "BM_SaveAll20_Mild_VsMogrify", 1.1);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--memory-run") == 0) return memory_run(argv[2]);
  bool memory = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-memory") == 0) {
      memory = false;
      std::copy(argv + i + 1, argv + argc + 1, argv + i);
      --argc;
      break;
    }
  }
  have_vipsthumbnail = on_path("vipsthumbnail");
  if (have_vipsthumbnail) {
    benchmark::RegisterBenchmark("BM_SaveAll20_VsVipsthumbnail", BM_SaveAll20_VsVipsthumbnail)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();
  if (!memory) return 0;

  // Memory: each run in a fresh process, so that neither sees what the other left behind.
  support::TempDir root;
  const auto [small, large] = memory_folders(root);
  const MemoryResult few = measure_memory(small);
  const MemoryResult many = measure_memory(large);
  for (const auto& [count, r] :
       {std::pair{kMemorySmallRun, few}, std::pair{kMemoryLargeRun, many}}) {
    std::printf(
        "memory run over %d photos %lldx%lld: %s, peak %ld KiB (%ld KiB before the run), "
        "library objects %ld before the run, %ld after\n",
        count, static_cast<long long>(kMemoryWidth), static_cast<long long>(kMemoryHeight),
        r.ok ? "finished" : "FAILED", r.peak_kib, r.peak_before_run_kib, r.live_before,
        r.live_after);
  }
  bench::print_ratio("peak memory, Save All over 200 photos vs over 20",
                     static_cast<double>(many.peak_kib), static_cast<double>(few.peak_kib), 1.2);
  const bool back =
      few.ok && many.ok && few.live_after == few.live_before && many.live_after == many.live_before;
  std::printf(
      "ratio: library objects after the run vs before: %s (goal: back to the count before "
      "the run)\n",
      back ? "met" : "MISSED");
  return 0;
}
