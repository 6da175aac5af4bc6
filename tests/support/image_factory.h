// Test images made from pixels, and readers to check what the program wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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

// Number of images in the file.
std::size_t read_image_count(const std::filesystem::path& path);

}  // namespace support
