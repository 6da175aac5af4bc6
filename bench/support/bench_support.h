// What the benchmarks share: photo-like files to work on, child programs as peers, timing of
// paired runs, and the console report followed by the lines that give the ratios and goals.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Writes a w x h photo-like image, JPEG unless another format ("WEBP") is named: smooth
// gradients and waves with fine noise on top, so that the encoder and the decoder have a
// photo's amount of detail to work through. The same seed gives the same picture. Throws
// std::runtime_error when the file cannot be written.
void write_photo(const std::filesystem::path& path, std::int64_t w, std::int64_t h,
                 std::uint32_t seed, std::string_view format = "JPEG");

// Starts a program (looked up on PATH) with an argument vector and waits for it; its standard
// output goes to `output` when given. Returns the exit status, -1 when it did not exit
// normally. Throws std::runtime_error when the program cannot be started.
int run_program(const std::vector<std::string>& args, const std::filesystem::path& output = {});

// Seconds that `work` takes.
template <typename Work>
double seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of the values; 0 when there are none.
double median(std::vector<double> values);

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

// Prints "ratio: <what>: <ours / peer>x (goal <= <goal>x) met|MISSED", or that it was not
// measured when either side is not above zero.
void print_ratio(const char* what, double ours, double peer, double goal);

// The console table, then lines of the benchmark's own after it: every run is handed to keep()
// before its row is printed, and summarize() prints once the table is done. Neither copyable
// nor movable.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter();
  SummaryReporter(const SummaryReporter&) = delete;
  SummaryReporter& operator=(const SummaryReporter&) = delete;

  // Keeps what the summary needs of each run, then prints the runs' rows.
  void ReportRuns(const std::vector<Run>& runs) final;
  // Ends the table, then prints the summary.
  void Finalize() final;

 protected:
  // Takes note of one run.
  virtual void keep(const Run& run) = 0;
  // Prints the lines after the table.
  virtual void summarize() = 0;
};

// A summary made from the "ratio" counters that paired() leaves, kept for every run that did
// not fail. Neither copyable nor movable.
class RatioReporter : public SummaryReporter {
 protected:
  // Keeps the run's ratio counter under its benchmark function's name.
  void keep(const Run& run) override;
  // The ratio kept for the benchmark function `name`, if one was.
  std::optional<double> ratio(const std::string& name) const;
  // Prints the ratio kept for the benchmark function `name` against its goal, as print_ratio().
  void ratio_line(const char* what, const std::string& name, double goal) const;

 private:
  std::map<std::string, double> ratios_;
};

}  // namespace bench
