/*
 * Reads image headers and decodes images to RGBA, either at full size or shrunk to fit a box. A
 * fitted load takes the size from the header, computes the target with fit_size, decodes, resizes
 * if the result still differs, and exports. Each load uses its own registered wand, released by a
 * guard on return or throw.
 */
#include "magick/loader.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <string>

#include "magick/check.h"
#include "magick/error.h"

namespace magick {
namespace {

using detail::check;

Rgba export_rgba(MagickWand* wand) {
  Rgba out;
  out.width = static_cast<std::int64_t>(MagickGetImageWidth(wand));
  out.height = static_cast<std::int64_t>(MagickGetImageHeight(wand));
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height * 4));
  if (MagickExportImagePixels(wand, 0, 0, static_cast<std::size_t>(out.width),
                              static_cast<std::size_t>(out.height), "RGBA", CharPixel,
                              out.pixels.data()) == MagickFalse) {
    check(wand);
    throw MagickError("the pixels of the image could not be exported");
  }
  return out;
}

}  // namespace

// Keeps the proportions and never enlarges: a size already inside the box is returned unchanged.
// Limits below 1 count as 1.
std::pair<std::int64_t, std::int64_t> fit_size(std::int64_t width, std::int64_t height,
                                               std::int64_t max_width, std::int64_t max_height) {
  max_width = std::max<std::int64_t>(max_width, 1);
  max_height = std::max<std::int64_t>(max_height, 1);
  if (width <= max_width && height <= max_height) return {width, height};
  // Compare width / max_width with height / max_height without dividing.
  if (width * max_height >= height * max_width) {
    // Adding half the divisor rounds to nearest: 300 by 200 in a box of 100 by 100 gives 40300 /
    // 600, so a height of 67.
    const std::int64_t h = (2 * height * max_width + width) / (2 * width);
    // A very flat image would round to nothing: 10000 by 10 in a box of 100 by 100 gives 0, raised
    // to 1.
    return {max_width, std::max<std::int64_t>(h, 1)};
  }
  const std::int64_t w = (2 * width * max_height + height) / (2 * height);
  return {std::max<std::int64_t>(w, 1), max_height};
}

ImageInfo ping(const std::filesystem::path& filename) {
  MagickWand* wand = detail::new_registered_wand();
  detail::ReleaseGuard guard(wand);
  detail::read_into(wand, filename.string(), true);
  ImageInfo info;
  info.width = static_cast<std::int64_t>(MagickGetImageWidth(wand));
  info.height = static_cast<std::int64_t>(MagickGetImageHeight(wand));
  info.format = detail::take_string(MagickGetImageFormat(wand));
  return info;
}

Rgba load_fitted(const std::filesystem::path& filename, std::int64_t max_width,
                 std::int64_t max_height) {
  // The file is opened twice, once for its header and once for its pixels. A caller that already
  // has the header can use the other overload.
  return load_fitted(filename, ping(filename), max_width, max_height);
}

Rgba load_fitted(const std::filesystem::path& filename, const ImageInfo& header,
                 std::int64_t max_width, std::int64_t max_height) {
  const auto [width, height] = fit_size(header.width, header.height, max_width, max_height);
  MagickWand* wand = detail::new_registered_wand();
  detail::ReleaseGuard guard(wand);
  if (width != header.width || height != header.height) {
    // Lets the JPEG decoder scale down while decoding; it stays at least this large.
    const std::string hint = std::to_string(width) + "x" + std::to_string(height);
    // The option must be set before the read, because it acts during decoding.
    if (MagickSetOption(wand, "jpeg:size", hint.c_str()) == MagickFalse) check(wand);
  }
  detail::read_into(wand, filename.string(), false);
  // The decoded size is tested rather than the header's, since the decoder may have shrunk the
  // image partly, fully or not at all.
  if (static_cast<std::int64_t>(MagickGetImageWidth(wand)) != width ||
      static_cast<std::int64_t>(MagickGetImageHeight(wand)) != height) {
    if (MagickResizeImage(wand, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                          TriangleFilter, 1.0) == MagickFalse) {
      check(wand);
      throw MagickError("the image could not be shrunk");
    }
  }
  return export_rgba(wand);
}

Rgba load_full(const std::filesystem::path& filename) {
  MagickWand* wand = detail::new_registered_wand();
  detail::ReleaseGuard guard(wand);
  // No box applies here, so the size is bounded only by the resource limits installed with the
  // policy.
  detail::read_into(wand, filename.string(), false);
  return export_rgba(wand);
}

}  // namespace magick
