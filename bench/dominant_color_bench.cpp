// The dominant-colour detection with its samples read in bulk, against the same detection with
// every sample read through the single pixel read, on a photo-sized image (scaled to 1000 wide
// before sampling) and on a tall, narrow one (sampled at full size). The last lines give each
// image's ratio of the two times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/modifiers/extend_operation.h"
#include "magick/color.h"
#include "magick/samples.h"
#include "magick/wand_image.h"
#include "support/bench_support.h"
#include "support/image_factory.h"
#include "support/samples.h"
#include "support/temp_dir.h"

namespace {

using magick::WandImage;

// A photo-like picture: smooth gradients with a few flat areas, so that the count has a clear
// winner and the scaling has real work to do.
support::Pixel scene(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  if (y < h / 3) return {110, 160, 220};
  const auto r = static_cast<std::uint8_t>(x * 255 / w);
  const auto g = static_cast<std::uint8_t>(y * 255 / h);
  return {r, g, static_cast<std::uint8_t>((x + y) % 256)};
}

const WandImage& image(std::int64_t w, std::int64_t h, const char* format) {
  static support::TempDir dir;
  static std::map<std::pair<std::int64_t, std::int64_t>, std::unique_ptr<WandImage>> images;
  auto& slot = images[{w, h}];
  if (!slot) {
    const auto path = dir / ("scene_" + std::to_string(w) + "x" + std::to_string(h) + "." + format);
    support::write_image(
        path, w, h, [w, h](std::int64_t x, std::int64_t y) { return scene(x, y, w, h); }, format);
    slot = std::make_unique<WandImage>(WandImage::open(path));
  }
  return *slot;
}

void run(benchmark::State& state, const WandImage& img, bool bulk) {
  std::string color;
  for (auto _ : state) {
    color = bulk ? ferrowyn::detect_dominant_color(img)
                 : ferrowyn::detect_dominant_color_with(img, 10, 1000, support::read_each_pixel);
    benchmark::DoNotOptimize(color);
  }
  state.SetLabel(color);
}

void BM_Photo4000x3000_Bulk(benchmark::State& state) {
  run(state, image(4000, 3000, "JPEG"), true);
}
void BM_Photo4000x3000_SinglePixelReads(benchmark::State& state) {
  run(state, image(4000, 3000, "JPEG"), false);
}
void BM_Tall500x20000_Bulk(benchmark::State& state) { run(state, image(500, 20000, "PNG"), true); }
void BM_Tall500x20000_SinglePixelReads(benchmark::State& state) {
  run(state, image(500, 20000, "PNG"), false);
}

BENCHMARK(BM_Photo4000x3000_Bulk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Photo4000x3000_SinglePixelReads)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Tall500x20000_Bulk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Tall500x20000_SinglePixelReads)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr const char* kBenchPolicy = R"(<policymap>
  <policy domain="resource" name="width" value="30KP"/>
  <policy domain="resource" name="height" value="30KP"/>
  <policy domain="resource" name="area" value="256MP"/>
  <policy domain="resource" name="memory" value="2GiB"/>
</policymap>
)";

// The console report, followed by the ratio of single-pixel to bulk time for each image.
// Neither copyable nor movable.
class Reporter : public bench::SummaryReporter {
 protected:
  void keep(const Run& run) override {
    const std::string name = run.run_name.function_name;
    const auto cut = name.rfind('_');
    auto& pair = times_[name.substr(0, cut)];
    (name.substr(cut + 1) == "Bulk" ? pair.first : pair.second) = run.GetAdjustedRealTime();
  }
  void summarize() override {
    for (const auto& [image, times] : times_) {
      if (times.first > 0 && times.second > 0) {
        std::printf("%s: single-pixel reads take %.1fx the bulk time (bulk %.5f of it)\n",
                    image.c_str(), times.second / times.first, times.first / times.second);
      }
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Debian's system policy caps images at 16000 pixels a side, below the tall case; a policy
  // folder of the benchmark's own, searched before the system's, lifts that for this run.
  support::TempDir policy_dir;
  if (std::getenv("MAGICK_CONFIGURE_PATH") == nullptr) {
    std::ofstream(policy_dir / "policy.xml") << kBenchPolicy;
    setenv("MAGICK_CONFIGURE_PATH", policy_dir.path().c_str(), 1);
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
