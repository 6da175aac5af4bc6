#include "magick/loader.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <string>

#include "magick/check.h"
#include "magick/error.h"
#include "magick/webp.h"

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

// Brings the pixels to sRGB where their channels are not already sRGB red, green and blue: the
// RGBA export reads the first three channels as they are, so a CMYK photo would show cyan,
// magenta and yellow as red, green and blue, and a linear-light one (a PNG with a gamma of 1.0)
// far too dark. sRGB, grey and palette images are left alone, so their pixels come out exactly
// as decoded. The conversion is the library's own colour-space formula (what `convert
// -colorspace sRGB` does); an embedded ICC profile is not applied, since that would need a
// colour-management engine and an sRGB profile beside the program, and the preview would then
// differ from the converted images that the program writes.
void to_srgb(MagickWand* wand) {
  if (detail::holds_rgb(wand)) return;
  if (MagickTransformImageColorspace(wand, sRGBColorspace) == MagickFalse) {
    check(wand);
    throw MagickError("the image could not be brought to sRGB");
  }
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

std::optional<SizeHint> shrink_read_hint(const ImageInfo& header, std::int64_t width,
                                         std::int64_t height) {
  if (header.format != "JPEG" || width < 1 || height < 1) return std::nullopt;
  // The library divides the picture's size by the hint's, takes the smaller quotient cut to an
  // integer as the scale's denominator, and libjpeg decodes at the nearest scale that is no
  // smaller. A hint of the size divided by d and rounded down gives a quotient of at least d and
  // below d + 1 wherever that size is at least d, so the decoder scales by exactly 1/d.
  for (const std::int64_t d : {8, 4, 2}) {
    const std::int64_t hint_width = header.width / d;
    const std::int64_t hint_height = header.height / d;
    if (hint_width >= 2 * width && hint_height >= 2 * height && hint_width >= d &&
        hint_height >= d) {
      return SizeHint{hint_width, hint_height};
    }
  }
  return std::nullopt;
}

ImageInfo ping(const std::filesystem::path& filename) {
  return detail::read_header(filename.string());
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
  const bool shrinks = width != header.width || height != header.height;
  // A still WebP picture is decoded at the fitted size by libwebp itself: the library's coder
  // decodes it whole before it can be shrunk, several times the work of a JPEG preview.
  if (shrinks && header.format == "WEBP") {
    if (auto fitted =
            detail::webp_fitted(filename.string(), {header.width, header.height}, width, height)) {
      return std::move(*fitted);
    }
  }
  MagickWand* wand = detail::new_registered_wand();
  detail::ReleaseGuard guard(wand);
  if (shrinks) {
    // Lets the JPEG decoder scale down while decoding; it stays at least this large.
    const std::string hint = std::to_string(width) + "x" + std::to_string(height);
    if (MagickSetOption(wand, "jpeg:size", hint.c_str()) == MagickFalse) check(wand);
  }
  detail::read_into(wand, filename.string(), false);
  to_srgb(wand);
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
  detail::read_into(wand, filename.string(), false);
  to_srgb(wand);
  return export_rgba(wand);
}

}  // namespace magick
