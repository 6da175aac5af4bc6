#include "app/modifiers/extend_operation.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace ferrowyn {
namespace {

using magick::Color;
using magick::WandImage;

// Transparent edge pixels of the left and right strips come out in this colour; those of the
// top and bottom strips stay transparent.
constexpr std::string_view kSideStripBackground = "rgb(189, 60, 194)";
constexpr std::string_view kEndStripBackground = "none";

// The form of img that the step lays onto its canvases, which are sRGB: the current frame alone
// (so that body and strips are one picture), with its colours in sRGB (so that CMYK and the like
// are not laid on as if their channels were red, green and blue, nor linear light as if it were
// gamma-encoded). nullopt where img itself is that form, a single sRGB or grey image, which is
// then used as it is.
std::optional<WandImage> srgb_form(const WandImage& img) {
  std::optional<WandImage> form;
  if (img.image_count() > 1) form = img.current_frame();
  if (!(form ? *form : img).holds_rgb()) {
    if (!form) form = img.clone();
    form->transform_to_srgb();
  }
  return form;
}

// A canvas for body. The library gives a new canvas the depth of its colour (8 bits for every
// colour used here), which would write a deeper image at 8 bits; the canvas takes the body's
// depth instead, and never fewer bits than it has, so that the colour stays as given.
WandImage canvas_for(const WandImage& body, std::int64_t width, std::int64_t height,
                     const Color& background) {
  WandImage canvas = WandImage::blank(width, height, background);
  if (body.depth() > canvas.depth()) canvas.depth(body.depth());
  return canvas;
}

// One stretched strip: the window of source at (left, top) of window_width x window_height (a
// single column or row), scaled to width x height over the given background colour.
WandImage make_strip(const WandImage& source, std::int64_t left, std::int64_t top,
                     std::int64_t window_width, std::int64_t window_height, std::int64_t width,
                     std::int64_t height, std::string_view background) {
  WandImage strip = source.clone();
  WandImage::CropArgs window;
  window.left = left;
  window.top = top;
  window.width = window_width;
  window.height = window_height;
  strip.crop(window);
  strip.resize(width, height);
  strip.background_color(Color(background));
  strip.extent(width, height);
  return strip;
}

std::optional<WandImage> fill_background(const WandImage& img, const ExtendSettings& settings,
                                         std::int64_t width, std::int64_t height,
                                         std::int64_t target_width, std::int64_t target_height) {
  // Tested on both axes whatever the side, and before any colour is chosen, so that the slow
  // detection runs only for images that grow.
  if (!(width < target_width || height < target_height)) return std::nullopt;
  const std::string& side = settings.side;
  const std::int64_t new_width =
      side == "width" || side == "both" ? std::max(target_width, width) : width;
  const std::int64_t new_height =
      side == "height" || side == "both" ? std::max(target_height, height) : height;
  const std::optional<WandImage> form = srgb_form(img);
  const WandImage& body = form ? *form : img;
  const std::string color =
      settings.use_rgb ? settings.rgb_input_color() : detect_dominant_color(body);
  WandImage canvas = canvas_for(body, new_width, new_height, Color(color));
  canvas.composite(body, (new_width - width) / 2, (new_height - height) / 2);
  return canvas.clone();
}

std::optional<WandImage> stretch_edges(const WandImage& img, const std::string& side,
                                       std::int64_t width, std::int64_t height,
                                       std::int64_t target_width, std::int64_t target_height) {
  const bool widen = (side == "both" || side == "width") && width < target_width;
  const bool heighten = (side == "both" || side == "height") && height < target_height;
  if (!widen && !heighten) return std::nullopt;
  const std::optional<WandImage> form = srgb_form(img);
  const WandImage& body = form ? *form : img;
  const Color transparent("transparent");
  std::optional<WandImage> result;

  if (widen) {
    const std::int64_t total_add_width = target_width - width;
    const std::int64_t half_add_width = total_add_width / 2;
    const std::int64_t right_width = total_add_width - half_add_width;
    // An added width of 1 leaves no room for a left strip; the single added column is the right
    // strip's, instead of asking for a strip 0 pixels wide.
    std::optional<WandImage> left_padding;
    if (half_add_width > 0) {
      left_padding =
          make_strip(body, 0, 0, 1, height, half_add_width, height, kSideStripBackground);
    }
    WandImage right_padding =
        make_strip(body, width - 1, 0, 1, height, right_width, height, kSideStripBackground);
    WandImage extended_img = canvas_for(body, target_width, height, transparent);
    if (left_padding) extended_img.composite(*left_padding, 0, 0);
    extended_img.composite(body, half_add_width, 0);
    extended_img.composite(right_padding, half_add_width + width, 0);
    result = std::move(extended_img);
    right_padding.release();
    if (left_padding) left_padding->release();
  }

  if (heighten) {
    const WandImage& source = result ? *result : body;
    const std::int64_t current_width = source.width();
    const std::int64_t total_add_height = target_height - height;
    const std::int64_t half_add_height = total_add_height / 2;
    const std::int64_t bottom_height = total_add_height - half_add_height;
    // Likewise a single added row belongs to the bottom strip.
    std::optional<WandImage> top_padding;
    if (half_add_height > 0) {
      top_padding = make_strip(source, 0, 0, current_width, 1, current_width, half_add_height,
                               kEndStripBackground);
    }
    WandImage bottom_padding = make_strip(source, 0, height - 1, current_width, 1, current_width,
                                          bottom_height, kEndStripBackground);
    WandImage extended_img = canvas_for(source, current_width, target_height, transparent);
    if (top_padding) extended_img.composite(*top_padding, 0, 0);
    extended_img.composite(source, 0, half_add_height);
    extended_img.composite(bottom_padding, 0, half_add_height + height);
    // Replacing the result releases the width step's canvas.
    result = std::move(extended_img);
    bottom_padding.release();
    if (top_padding) top_padding->release();
  }

  return result;
}

}  // namespace

std::optional<WandImage> extend_image(const WandImage& img, const ExtendSettings& settings) {
  const std::int64_t width = img.width();
  const std::int64_t height = img.height();
  const std::int64_t target_width = settings.dimension[0] > 0 ? settings.dimension[0] : width;
  const std::int64_t target_height = settings.dimension[1] > 0 ? settings.dimension[1] : height;
  if (settings.automatic || settings.use_rgb) {
    return fill_background(img, settings, width, height, target_width, target_height);
  }
  return stretch_edges(img, settings.side, width, height, target_width, target_height);
}

std::string most_common_color(const std::vector<magick::Rgb8>& samples) {
  if (samples.empty()) throw std::invalid_argument("no colour samples to count");
  // Distinct colours in the order of their first sample, so that a strict "more than" over that
  // order gives ties to the colour sampled first.
  std::vector<std::pair<magick::Rgb8, std::size_t>> counts;
  std::unordered_map<std::uint32_t, std::size_t> index;
  for (const magick::Rgb8& sample : samples) {
    const std::uint32_t key = static_cast<std::uint32_t>(sample.red) << 16 |
                              static_cast<std::uint32_t>(sample.green) << 8 |
                              static_cast<std::uint32_t>(sample.blue);
    const auto [at, added] = index.try_emplace(key, counts.size());
    if (added) {
      counts.emplace_back(sample, 1);
    } else {
      ++counts[at->second].second;
    }
  }
  const auto* best = &counts.front();
  for (const auto& entry : counts) {
    if (entry.second > best->second) best = &entry;
  }
  const magick::Rgb8& color = best->first;
  return "rgb(" + std::to_string(color.red) + ", " + std::to_string(color.green) + ", " +
         std::to_string(color.blue) + ")";
}

std::string detect_dominant_color_with(const WandImage& img, int sample_interval, int resize_width,
                                       const SampleReader& read_samples) {
  if (sample_interval < 1) {
    throw std::invalid_argument("sample_interval must be at least 1, not " +
                                std::to_string(sample_interval));
  }
  // Measured on the colours the image shows: the current frame, in sRGB.
  WandImage img_clone = img.current_frame();
  if (!img_clone.holds_rgb()) img_clone.transform_to_srgb();
  if (resize_width != 0 && img_clone.width() > resize_width) {
    img_clone.transform_resize(std::to_string(resize_width));
  }
  const std::vector<magick::Rgb8> pixel_colors = read_samples(img_clone, sample_interval);
  img_clone.release();
  return most_common_color(pixel_colors);
}

std::string detect_dominant_color(const WandImage& img, int sample_interval, int resize_width) {
  return detect_dominant_color_with(
      img, sample_interval, resize_width,
      [](const WandImage& copy, int interval) { return magick::sample_grid(copy, interval); });
}

}  // namespace ferrowyn
