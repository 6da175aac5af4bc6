#include "support/more_images.h"

#include <webp/encode.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "support/app_driver.h"
#include "support/temp_dir.h"

namespace support {
namespace {

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// A whole PNG file of the entry, made by the pixel factory.
std::string png_picture(const IconEntry& entry) {
  TempDir dir;
  write_solid(dir / "entry.png", entry.width, entry.height, entry.color, "PNG");
  return file_bytes(dir / "entry.png");
}

// A BMP picture as icons hold it: the info header (its height counting the picture and the
// mask), bottom-up rows of blue, green, red and alpha, then the 1-bit AND mask, rows padded to
// four bytes.
std::string bmp_picture(const IconEntry& entry) {
  std::string out;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(entry.width));
  put32(out, static_cast<std::uint32_t>(2 * entry.height));
  put16(out, 1);                              // planes
  put16(out, 32);                             // bits per pixel
  for (int i = 0; i < 6; ++i) put32(out, 0);  // no compression, sizes, resolution, colours
  for (std::int64_t i = 0; i < entry.width * entry.height; ++i) {
    out += {static_cast<char>(entry.color.b), static_cast<char>(entry.color.g),
            static_cast<char>(entry.color.r), static_cast<char>(entry.color.a)};
  }
  const std::int64_t mask_row = (entry.width + 31) / 32 * 4;
  out.append(static_cast<std::size_t>(mask_row * entry.height), '\0');
  return out;
}

}  // namespace

void write_in_colorspace(const std::filesystem::path& path, std::int64_t w, std::int64_t h,
                         Pixel color, ColorspaceType space, std::string_view format) {
  MagickWandGenesis();
  MagickWand* wand = NewMagickWand();
  const std::vector<unsigned char> rgb = [&] {
    std::vector<unsigned char> data;
    for (std::int64_t i = 0; i < w * h; ++i) data.insert(data.end(), {color.r, color.g, color.b});
    return data;
  }();
  const std::string target = std::string(format) + ":" + path.string();
  const bool ok =
      MagickConstituteImage(wand, static_cast<std::size_t>(w), static_cast<std::size_t>(h), "RGB",
                            CharPixel, rgb.data()) != MagickFalse &&
      MagickTransformImageColorspace(wand, space) != MagickFalse &&
      MagickSetImageFormat(wand, std::string(format).c_str()) != MagickFalse &&
      MagickWriteImage(wand, target.c_str()) != MagickFalse;
  DestroyMagickWand(wand);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

ColourTags read_colour_tags(const std::filesystem::path& path) {
  MagickWandGenesis();
  MagickWand* wand = NewMagickWand();
  const bool ok = MagickReadImage(wand, path.c_str()) != MagickFalse;
  const ColourTags tags{MagickGetImageColorspace(wand), MagickGetImageGamma(wand)};
  DestroyMagickWand(wand);
  if (!ok) throw std::runtime_error("cannot read " + path.string());
  return tags;
}

void write_webp(const std::filesystem::path& path, std::int64_t w, std::int64_t h,
                const std::function<Pixel(std::int64_t x, std::int64_t y)>& fill, bool lossless) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const Pixel p = fill(x, y);
      std::uint8_t* out = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
      out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
    }
  }
  WebPConfig config;
  WebPPicture picture;
  if (WebPConfigInit(&config) == 0 || WebPPictureInit(&picture) == 0) {
    throw std::runtime_error("cannot set up the WebP encoder");
  }
  config.lossless = lossless ? 1 : 0;
  config.quality = 80;
  config.exact = 1;
  picture.use_argb = 1;
  picture.width = static_cast<int>(w);
  picture.height = static_cast<int>(h);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool encoded = WebPPictureImportRGBA(&picture, rgba.data(), static_cast<int>(w * 4)) != 0 &&
                       WebPEncode(&config, &picture) != 0;
  WebPPictureFree(&picture);
  if (encoded) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(writer.mem),
               static_cast<std::streamsize>(writer.size));
  }
  WebPMemoryWriterClear(&writer);
  if (!encoded) throw std::runtime_error("cannot write " + path.string());
}

void write_icon(const std::filesystem::path& path, const std::vector<IconEntry>& entries) {
  std::vector<std::string> pictures;
  for (const IconEntry& entry : entries) {
    pictures.push_back(entry.storage == IconEntry::Storage::kPng ? png_picture(entry)
                                                                 : bmp_picture(entry));
  }
  std::string out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon
  put16(out, static_cast<std::uint32_t>(entries.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A side of 256 is written as 0.
    out.push_back(static_cast<char>(entries[i].width & 0xff));
    out.push_back(static_cast<char>(entries[i].height & 0xff));
    out.push_back(0);  // colours in a palette: none
    out.push_back(0);  // reserved
    put16(out, 1);     // planes
    put16(out, 32);    // bits per pixel
    put32(out, static_cast<std::uint32_t>(pictures[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(pictures[i].size());
  }
  for (const std::string& picture : pictures) out += picture;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out;
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace support
