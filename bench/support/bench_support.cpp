/*
 * Makes test photos, runs peer programs and turns paired timings into printed ratios. The
 * reporters collect figures while benchmarks report and print their summary only at the end, so it
 * follows the whole table. A ratio that was never stored travels as 0 down to print_ratio, which
 * prints it as not measured.
 */
#include "support/bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wand/MagickWand.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "magick/library.h"

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

// The same size and seed give the same pixels. Both w and h must be above zero, since the
// gradients divide by them.
void write_photo(const fs::path& path, std::int64_t w, std::int64_t h, std::uint32_t seed,
                 std::string_view format) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w * h * 3));
  // The + 1 gives seed 0 a start of 1; the xorshift steps below would never leave a state of 0.
  std::uint32_t state = seed * 2654435761u + 1;
  std::size_t i = 0;
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Grain runs from -16 to 15, so neighbouring pixels differ and the encoder has detail to
      // store.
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
  const std::string name(format);
  const bool ok =
      MagickConstituteImage(wand, static_cast<std::size_t>(w), static_cast<std::size_t>(h), "RGB",
                            CharPixel, rgb.data()) != MagickFalse &&
      MagickSetImageFormat(wand, name.c_str()) != MagickFalse &&
      MagickSetImageCompressionQuality(wand, 90) != MagickFalse &&
      MagickWriteImage(wand, (name + ":" + path.string()).c_str()) != MagickFalse;
  DestroyMagickWand(wand);
  if (!ok) throw std::runtime_error("could not write " + path.string());
}

// Waits for the program and returns its exit code, or -1 if a signal ended it. `args` must hold at
// least the program name; with an empty `output` the child keeps this process's standard output.
int run_program(const std::vector<std::string>& args, const fs::path& output) {
  std::vector<char*> argv;
  // These pointers borrow from `args`, and the list must end in a null pointer.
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

// Sorts its own copy; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and an empty list gives 0.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print_ratio(const char* what, double ours, double peer, double goal) {
  if (ours <= 0 || peer <= 0) {
    std::printf("ratio: %s: not measured\n", what);
    return;
  }
  const double r = ours / peer;
  std::printf("ratio: %s: %.2fx (goal <= %.2fx) %s\n", what, r, goal, r <= goal ? "met" : "MISSED");
}

SummaryReporter::SummaryReporter() : ConsoleReporter(OO_Tabular) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) keep(run);
  ConsoleReporter::ReportRuns(runs);
}

void SummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  summarize();
}

void RatioReporter::keep(const Run& run) {
  if (run.error_occurred) return;
  const auto it = run.counters.find("ratio");
  // Keyed by the bare function name, without suffixes such as the iteration count, so lookups use
  // the name as written in the code.
  if (it != run.counters.end()) ratios_[run.run_name.function_name] = it->second.value;
}

std::optional<double> RatioReporter::ratio(const std::string& name) const {
  const auto it = ratios_.find(name);
  if (it == ratios_.end()) return std::nullopt;
  return it->second;
}

void RatioReporter::ratio_line(const char* what, const std::string& name, double goal) const {
  // With a peer of 1 the stored ratio passes through unchanged.
  print_ratio(what, ratio(name).value_or(0), 1, goal);
}

}  // namespace bench
