// The "Save All" run against ImageMagick's own batch tool, and its memory over a long run:
//  - Save All of 20 photos of 4000 x 3000 (JPEG), resize box on at 1000 x 750, format "JPEG",
//    through the button, against `mogrify -path OUT -resize 1000x750! -format jpeg` on the same
//    files. Both use the library's defaults (the source's JPEG quality, the same filter) and the
//    same thread count, since mogrify inherits this process's environment;
//  - the peak memory (VmHWM) of a process that scans and saves 200 photos against one that does
//    the same with 20, each in a fresh child process (this program started again with
//    --memory-run), and the library objects alive after each run against those before it.
// The lines after the table give the ratios and their goals.
//
// Needs an X display; run it as
//   scripts/with-display build/bench/save_all_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wand/MagickWand.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "magick/library.h"
#include "support/editor_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 20;
constexpr std::int64_t kPhotoWidth = 4000;
constexpr std::int64_t kPhotoHeight = 3000;
// The memory runs use smaller photos, so that a slow growth per file is not hidden behind one
// large image's working set.
constexpr std::int64_t kMemoryWidth = 2000;
constexpr std::int64_t kMemoryHeight = 1500;
constexpr int kMemorySmallRun = 20;
constexpr int kMemoryLargeRun = 200;

// The main window as the GUI tests build it, with the stand-in folder chooser, set up for the
// run being measured: resize box on at 1000 x 750, format "JPEG". Neither copyable nor movable.
class Editor : public support::EditorFixture {
 public:
  Editor() { build(); }
  ~Editor() override = default;
  void TestBody() override {}

  // Scans `folder` and switches the resize box on at 1000 x 750 with the format "JPEG".
  void prepare(const fs::path& folder) {
    scan(folder);
    if (!editor->resize_frame->is_activated()) click(editor->resize_frame->checkbutton);
    paste_text(editor->resize_modificator->resize_width_entry, "1000");
    paste_text(editor->resize_modificator->resize_height_entry, "750");
    paste_text(*editor->format_option, "JPEG");
    const auto size = editor->resize_modificator->get_dimensions();
    if (!editor->resize_frame->is_activated() || !size || (*size)[0] != 1000 || (*size)[1] != 750 ||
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
      write_photo(dir / photo_name(i), kPhotoWidth, kPhotoHeight, static_cast<std::uint32_t>(i));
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

// Starts a program with an argument vector; its standard output goes to `output` when given.
// Returns the exit status.
int run_program(const std::vector<std::string>& args, const fs::path& output = {}) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// Output sizes of the two sides, to show that both encode at the same quality.
std::uintmax_t program_bytes = 0, mogrify_bytes = 0;

// Save All through the button and mogrify on the same 20 photos, in turn, once each per
// iteration, so that both see the same machine. The counters hold the median of each side in
// milliseconds and their ratio.
void BM_SaveAll20_VsMogrify(benchmark::State& state) {
  Editor e;
  e.prepare(photo_folder());
  support::TempDir ours_out, peer_out;
  std::vector<std::string> args = {
      "mogrify", "-path", peer_out.path().string(), "-resize", "1000x750!", "-format", "jpeg"};
  for (const fs::path& path : jpegs_in(photo_folder())) args.push_back(path.string());
  // Untimed first rounds fill the file cache and load the coders.
  e.save_to(ours_out.path());
  bool peer_ok = run_program(args) == 0;
  std::vector<double> ours, peer;
  for (auto _ : state) {
    ours.push_back(seconds([&] { e.save_to(ours_out.path()); }));
    peer.push_back(seconds([&] { peer_ok = run_program(args) == 0 && peer_ok; }));
  }
  const auto [ours_count, ours_bytes] = contents(ours_out.path());
  const auto [peer_count, peer_bytes] = contents(peer_out.path());
  if (!e.finished(ours_out.path()) || ours_count != kPhotos) {
    state.SkipWithError("the run did not finish");
  }
  if (!peer_ok || peer_count != kPhotos) state.SkipWithError("mogrify did not write every photo");
  program_bytes = ours_bytes;
  mogrify_bytes = peer_bytes;
  const double a = median(ours), b = median(peer);
  state.counters["ours_ms"] = a * 1e3;
  state.counters["peer_ms"] = b * 1e3;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}

BENCHMARK(BM_SaveAll20_VsMogrify)->Unit(benchmark::kMillisecond)->Iterations(3);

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
  if (run_program({self, "--memory-run", folder.string()}, report) != 0) return result;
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
    write_photo(small / photo_name(i), kMemoryWidth, kMemoryHeight, static_cast<std::uint32_t>(i));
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

void ratio(const char* what, double ours, double peer, double goal) {
  if (ours <= 0 || peer <= 0) {
    std::printf("ratio: %s: not measured\n", what);
    return;
  }
  const double r = ours / peer;
  std::printf("ratio: %s: %.2fx (goal <= %.2fx) %s\n", what, r, goal, r <= goal ? "met" : "MISSED");
}

// The console report, then the time ratio with its goal and what makes the comparison fair.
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
    const auto it = ratios_.find("BM_SaveAll20_VsMogrify");
    if (it == ratios_.end()) return;
    std::printf(
        "threads: MAGICK_THREAD_LIMIT=%s OMP_NUM_THREADS=%s, library thread limit %llu "
        "(mogrify inherits the same environment and policy)\n",
        env_or_unset("MAGICK_THREAD_LIMIT"), env_or_unset("OMP_NUM_THREADS"),
        static_cast<unsigned long long>(GetMagickResourceLimit(ThreadResource)));
    std::printf("output bytes of the 20 photos: program %ju, mogrify %ju\n", program_bytes,
                mogrify_bytes);
    ratio("Save All of 20 photos 4000x3000 vs mogrify", it->second, 1, 1.1);
  }

 private:
  std::map<std::string, double> ratios_;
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    RatioReporter reporter;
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
  ratio("peak memory, Save All over 200 photos vs over 20", static_cast<double>(many.peak_kib),
        static_cast<double>(few.peak_kib), 1.2);
  const bool back =
      few.ok && many.ok && few.live_after == few.live_before && many.live_after == many.live_before;
  std::printf(
      "ratio: library objects after the run vs before: %s (goal: back to the count before "
      "the run)\n",
      back ? "met" : "MISSED");
  return 0;
}
