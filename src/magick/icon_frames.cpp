#include "magick/icon_frames.h"

#include <wand/MagickWand.h>

#include <string>

#include "magick/check.h"
#include "magick/error.h"

namespace magick {
namespace {

// Whether the file begins with a Windows icon's directory header: reserved 0, type 1 (an icon,
// not a cursor) and at least one entry, all little-endian 16-bit numbers. The header is what
// makes a file an icon: each entry may be stored as BMP or as PNG, and the library names each
// picture after its storage, so the pictures' formats cannot tell an icon from a renamed PNG.
bool has_icon_header(const std::filesystem::path& filename) {
  const detail::SourceFile file(filename.string());
  unsigned char header[6] = {};
  const std::size_t size = file.read_start(header, sizeof header);
  auto word = [&](int at) { return header[at] | (header[at + 1] << 8); };
  return size == sizeof header && word(0) == 0 && word(2) == 1 && word(4) >= 1;
}

}  // namespace

std::vector<Rgba> load_frames(const std::filesystem::path& filename) {
  if (!has_icon_header(filename)) {
    throw MagickError("'" + filename.string() + "' is not a Windows icon",
                      static_cast<int>(CorruptImageError));
  }
  MagickWand* wand = detail::new_registered_wand();
  detail::ReleaseGuard guard(wand);
  detail::read_into(wand, filename.string(), false);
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
