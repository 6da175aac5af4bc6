// Test images made from pixels, and readers to check what the program wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _MagickWand MagickWand;

namespace support {

// One 8-bit RGBA pixel.
struct Pixel {
  std::uint8_t r, g, b, a = 255;
  bool operator==(const Pixel&) const = default;
};

// Writes a w x h image whose pixel (x, y) is fill(x, y), in the named format ("PNG", "JPEG",
// "WEBP", "GIF", "BMP", "TIFF", ...), 8 bits per channel unless depth is 16. The file is written
// exactly at path.
void write_image(const std::filesystem::path& path, std::int64_t w, std::int64_t h,
                 const std::function<Pixel(std::int64_t x, std::int64_t y)>& fill,
                 std::string_view format = "PNG", int depth = 8);

// One 16-bit RGBA pixel.
struct Pixel16 {
  std::uint16_t r, g, b, a = 65535;
  bool operator==(const Pixel16&) const = default;
};

// Writes a w x h image of 16 bits per channel whose pixel (x, y) is fill(x, y), so that values
// that no 8-bit image holds can be checked to survive.
void write_image16(const std::filesystem::path& path, std::int64_t w, std::int64_t h,
                   const std::function<Pixel16(std::int64_t x, std::int64_t y)>& fill,
                   std::string_view format = "PNG");

// Writes a w x h image of one colour.
void write_solid(const std::filesystem::path& path, std::int64_t w, std::int64_t h, Pixel color,
                 std::string_view format = "PNG");

// Writes an animated GIF of the given frames (each w x h, frame i filled by fill(i, x, y)).
void write_gif_frames(const std::filesystem::path& path, std::int64_t w, std::int64_t h, int frames,
                      const std::function<Pixel(int frame, std::int64_t x, std::int64_t y)>& fill);

// The pixel at (x, y) of the first image in the file, as 8-bit RGBA.
Pixel read_pixel(const std::filesystem::path& path, std::int64_t x, std::int64_t y);

// Width and height of the first image in the file.
struct Size {
  std::int64_t width, height;
  bool operator==(const Size&) const = default;
};
Size read_size(const std::filesystem::path& path);

// The format that the content of the file holds ("PNG", "JPEG", ...).
std::string read_format(const std::filesystem::path& path);

// Every pixel of an image at 16 bits per channel, row by row. Copyable and movable.
struct Pixels16 {
  std::int64_t width = 0, height = 0;
  std::vector<Pixel16> pixels;
  const Pixel16& at(std::int64_t x, std::int64_t y) const {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
};
// Those of the first image in the file.
Pixels16 read_pixels16(const std::filesystem::path& path);
// Those of the wand's current image.
Pixels16 export_pixels16(MagickWand* wand);

// Bits per channel of the first image in the file.
std::size_t read_depth(const std::filesystem::path& path);

// Number of images in the file.
std::size_t read_image_count(const std::filesystem::path& path);

}  // namespace support
