/*
 * Reads an icon file into one wand and copies its pictures out one by one as RGBA bytes. The
 * wand's current picture is the state the loop depends on: it is selected first, then measured and
 * exported. A failure at any picture throws and drops the frames gathered so far, while the guard
 * releases the wand.
 */
#include "magick/icon_frames.h"

#include <wand/MagickWand.h>

#include <string>

#include "magick/check.h"
#include "magick/error.h"

namespace magick {

std::vector<Rgba> load_frames(const std::filesystem::path& filename) {
  MagickWand* wand = detail::new_registered_wand();
  detail::ReleaseGuard guard(wand);
  detail::read_into(wand, filename.string(), false);
  const std::string format = detail::take_string(MagickGetImageFormat(wand));
  // read_into accepts several raster formats, so the narrower icon test is made here on the
  // decoded content.
  if (format != "ICO" && format != "ICON") {
    throw MagickError(
        "'" + filename.string() + "' holds " + format + " content, which is not a Windows icon",
        static_cast<int>(CorruptImageError));
  }
  std::vector<Rgba> frames;
  const std::size_t count = MagickGetNumberImages(wand);
  for (std::size_t i = 0; i < count; ++i) {
    if (MagickSetIteratorIndex(wand, static_cast<ssize_t>(i)) == MagickFalse) {
      detail::check(wand);
      throw MagickError("the icon's picture " + std::to_string(i + 1) + " could not be selected");
    }
    Rgba frame;
    frame.width = static_cast<std::int64_t>(MagickGetImageWidth(wand));
    frame.height = static_cast<std::int64_t>(MagickGetImageHeight(wand));
    // Four bytes per pixel, so a 32 by 32 picture takes 4096. The buffer needs its full size
    // before the export, which writes through a bare pointer.
    frame.pixels.resize(static_cast<std::size_t>(frame.width * frame.height * 4));
    if (frame.width <= 0 || frame.height <= 0 ||
        MagickExportImagePixels(wand, 0, 0, static_cast<std::size_t>(frame.width),
                                static_cast<std::size_t>(frame.height), "RGBA", CharPixel,
                                frame.pixels.data()) == MagickFalse) {
      detail::check(wand);
      throw MagickError("the icon's picture " + std::to_string(i + 1) + " could not be exported");
    }
    frames.push_back(std::move(frame));
  }
  if (frames.empty()) throw MagickError("'" + filename.string() + "' holds no picture");
  return frames;
}

}  // namespace magick
