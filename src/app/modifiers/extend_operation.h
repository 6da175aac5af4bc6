// The extend step of a run: growing an image's canvas by a background colour or by stretching
// its edge pixels, and the dominant-colour detection behind the automatic background colour.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "magick/samples.h"
#include "magick/wand_image.h"

namespace ferrowyn {

// What the extend panel holds when the step runs. Copyable and movable.
struct ExtendSettings {
  std::string side;                             // text of the side combobox, compared exactly
  std::array<std::int64_t, 2> dimension{0, 0};  // the panel's extend_dimension
  bool automatic = false;                       // automatic background colour switch selected
  bool use_rgb = false;                         // "Use RBG" switch selected
  // The typed colour; called only when background fill grows the image and use_rgb is on.
  std::function<std::string()> rgb_input_color;
};

// Grows img's canvas to the targets (0: the image's own size), never shrinking it. With either
// colour switch on the image is centred on a canvas of one colour (the typed colour wins over
// the detected one); with both off its outermost columns and rows are stretched outward, width
// first. Body and strips come from img's current frame, in sRGB, on canvases of its depth.
// nullopt: img itself is the result, unchanged. Otherwise the new, grown image (sRGB), owned by
// the caller. img is only read; every other image made here is released, also on failure.
std::optional<magick::WandImage> extend_image(const magick::WandImage& img,
                                              const ExtendSettings& settings);

// The most frequent colour among every sample_interval-th column and row of a copy of img's
// current frame in sRGB (scaled to resize_width wide first when it is wider), as "rgb(r, g, b)";
// a tie goes to the colour sampled first, columns outer and rows inner. img is left unchanged.
std::string detect_dominant_color(const magick::WandImage& img, int sample_interval = 10,
                                  int resize_width = 1000);

// How the detection reads the samples of its copy: every sample_interval-th column and row in
// column order, as magick::sample_grid() does.
using SampleReader =
    std::function<std::vector<magick::Rgb8>(const magick::WandImage& copy, int sample_interval)>;

// detect_dominant_color() with its samples read by read_samples, so that another way of reading
// can be put beside the bulk one on the very same copy, scaling and count.
std::string detect_dominant_color_with(const magick::WandImage& img, int sample_interval,
                                       int resize_width, const SampleReader& read_samples);

// The sample that occurs most often, ties to the one that occurs first, as "rgb(r, g, b)".
// Throws std::invalid_argument when there is no sample.
std::string most_common_color(const std::vector<magick::Rgb8>& samples);

}  // namespace ferrowyn
