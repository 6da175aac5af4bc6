/*
 * Turns decoded RGBA pixels into a Tk photo image, checking the buffer's size before its bare
 * pointer goes to put_rgba, which gets no length with it.
 */
#include "ui/photo_image.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace ui {

namespace {

// Whether the buffer holds exactly width x height RGBA quadruples (without overflowing).
bool buffer_matches(const magick::Rgba& image) {
  if (image.width < 0 || image.height < 0) return false;
  const auto width = static_cast<std::uint64_t>(image.width);
  const auto height = static_cast<std::uint64_t>(image.height);
  // Dividing keeps the test itself from overflowing; a zero width skips it. A 2 x 3 image needs 24
  // bytes.
  if (width != 0 && height > std::numeric_limits<std::uint64_t>::max() / 4 / width) return false;
  return image.pixels.size() == width * height * 4;
}

}  // namespace

std::unique_ptr<tk::Photo> make_photo(tk::Interp& interp, const magick::Rgba& pixels) {
  if (!buffer_matches(pixels)) {
    throw std::invalid_argument("the pixel buffer does not match the image size");
  }
  auto photo = std::make_unique<tk::Photo>(interp);
  photo->put_rgba(pixels.width, pixels.height, pixels.pixels.data());
  return photo;
}

}  // namespace ui
