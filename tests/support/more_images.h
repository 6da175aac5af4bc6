#pragma once
// Test images that the pixel factory does not make: pictures stored in another colour space,
// WebP pictures that keep the colour under their transparent pixels, and Windows icons
// assembled byte by byte around PNG and BMP pictures.

#include <wand/MagickWand.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "support/image_factory.h"

namespace support {

// Writes a w x h image of one sRGB colour, converted by the library into `space` (CMYK, Lab,
// ...) and stored so in the named format ("JPEG", "TIFF").
void write_in_colorspace(const std::filesystem::path& path, std::int64_t w, std::int64_t h,
                         Pixel color, ColorspaceType space, std::string_view format);

// The colour space that the library reads the first image of a file in, and the gamma that the
// file declares (1.0 for linear light).
struct ColourTags {
  ColorspaceType space;
  double gamma;
};
ColourTags read_colour_tags(const std::filesystem::path& path);

// Writes a w x h picture whose pixel (x, y) is fill(x, y) as WebP with libwebp's own encoder,
// lossy (quality 80) or lossless, keeping the colour under fully transparent pixels as given
// (by default the encoder may flatten it).
void write_webp(const std::filesystem::path& path, std::int64_t w, std::int64_t h,
                const std::function<Pixel(std::int64_t x, std::int64_t y)>& fill, bool lossless);

// One picture of an icon: its size, its one colour and how the icon stores it.
struct IconEntry {
  enum class Storage { kPng, kBmp };
  std::int64_t width, height;
  Pixel color;
  Storage storage;
};

// Writes a Windows icon: the directory header (reserved 0, type 1, entry count), one directory
// entry per picture and the pictures in the given order, each a whole PNG file or a 32-bit BMP
// device-independent bitmap with its transparency mask.
void write_icon(const std::filesystem::path& path, const std::vector<IconEntry>& entries);

// Files built to hurt a WebP or GIF reader, each a few hundred bytes.
// A WebP animation of `frames` tiny frames (2 x 2 pixels each) on a canvas of width x height,
// its chunks (VP8X, ANIM, ANMF) written by hand around a tiny picture of the pixel factory.
void write_webp_animation(const std::filesystem::path& path, std::int64_t width,
                          std::int64_t height, int frames);
// A lossless WebP file whose header declares width x height, followed by a few bytes of data.
void write_webp_claim(const std::filesystem::path& path, std::int64_t width, std::int64_t height);
// An animated GIF of `frames` tiny frames (2 x 2 pixels each) on a logical screen of width x
// height (at most 65535 each).
void write_gif_on_screen(const std::filesystem::path& path, std::int64_t width,
                         std::int64_t height, int frames);

}  // namespace support
