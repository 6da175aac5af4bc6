/*
 * Writes test files that need more control than the pixel factory gives: pictures in a chosen
 * colour space, WebP with chosen encoder settings, icons, and WebP and GIF files whose headers are
 * put together or patched byte by byte. Small helpers append little-endian numbers to a
 * std::string, and the container writers build their content first, because the sizes and offsets
 * in front of it depend on it. Where a container needs a real picture, the factory encodes one to
 * a file and its bytes are taken from there. A colour tag reader goes with the colour space
 * writer.
 */
#include "support/more_images.h"

#include <webp/encode.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "support/app_driver.h"
#include "support/temp_dir.h"

namespace support {
namespace {

// Low byte first, with bits above the sixteenth dropped: 300 (0x012C) is appended as 2C 01.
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
  // Every pixel has the same colour, so the bottom-up order needs no special care, and four bytes
  // per pixel make each row a multiple of four without padding.
  for (std::int64_t i = 0; i < entry.width * entry.height; ++i) {
    out += {static_cast<char>(entry.color.b), static_cast<char>(entry.color.g),
            static_cast<char>(entry.color.r), static_cast<char>(entry.color.a)};
  }
  // One bit per pixel, rounded up to whole 32-bit words: a width of 16 gives (16 + 31) / 32 * 4 =
  // 4 bytes, and 48 gives 8.
  const std::int64_t mask_row = (entry.width + 31) / 32 * 4;
  // Zero bits mask nothing out, which leaves transparency to the alpha bytes.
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
  // The prefix names the coder, so the extension of `path` does not choose it.
  const std::string target = std::string(format) + ":" + path.string();
  // The chain stops at the first step that fails. Its outcome is kept rather than thrown at once,
  // so that the wand is destroyed on either path. The colour space step converts the pixel values,
  // not just the tag.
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
  // After a failed read these values mean nothing; `ok` is tested before they are returned.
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
  // For lossy output this is the picture quality; for lossless output it sets how hard the encoder
  // tries to shrink the file.
  config.quality = 80;
  // Keeps the colours beneath fully transparent pixels, which the encoder may otherwise change to
  // compress better.
  config.exact = 1;
  // Must be set before the import, which stores the pixels as ARGB or as YUV according to this
  // flag. Lossless coding needs ARGB.
  picture.use_argb = 1;
  picture.width = static_cast<int>(w);
  picture.height = static_cast<int>(h);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  // The write callback finds its buffer through this pointer, so `writer` has to outlive the
  // encoding.
  picture.custom_ptr = &writer;
  const bool encoded = WebPPictureImportRGBA(&picture, rgba.data(), static_cast<int>(w * 4)) != 0 &&
                       WebPEncode(&config, &picture) != 0;
  // The picture's pixels are finished with once encoding ends, but the encoded bytes belong to
  // `writer` and are cleared only after they have been written out.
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
  // The first picture follows the 6-byte header and 16 bytes per entry. With two entries it starts
  // at 38, and if it is 100 bytes long the second starts at 138.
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

namespace {

void put24(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  out.push_back(static_cast<char>((value >> 16) & 0xff));
}

std::uint32_t get32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Goes from the highest byte down; the cast keeps bytes above 127 from being sign-extended. The
  // caller must make sure that four bytes exist at `at`.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A RIFF chunk: type, little-endian length, data and the pad byte of an odd length.
std::string chunk(std::string_view type, const std::string& data) {
  std::string out(type);
  // The recorded length leaves out the pad byte: 5 bytes of data are recorded as 5 but take up 8 +
  // 5 + 1 = 14 in the file.
  put32(out, static_cast<std::uint32_t>(data.size()));
  out += data;
  if (data.size() % 2 != 0) out.push_back('\0');
  return out;
}

std::string riff_webp(const std::string& chunks) {
  std::string out = "RIFF";
  // The size counts the "WEBP" tag and the chunks, but not "RIFF" and the size field itself.
  put32(out, static_cast<std::uint32_t>(4 + chunks.size()));
  return out + "WEBP" + chunks;
}

void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void write_webp_animation(const std::filesystem::path& path, std::int64_t width,
                          std::int64_t height, int frames) {
  // The picture chunks (ALPH, VP8, VP8L) of a tiny still WebP make each frame's data.
  TempDir dir;
  write_solid(dir / "frame.webp", 2, 2, Pixel{200, 30, 40}, "WEBP");
  const std::string still = file_bytes(dir / "frame.webp");
  std::string picture;
  // Starts behind the 12-byte RIFF header and steps over whole chunks, pad byte included. Picture
  // chunks are copied with their headers; others are left out, since the animation gets its own
  // VP8X.
  for (std::size_t at = 12; at + 8 <= still.size();) {
    const std::string type = still.substr(at, 4);
    const std::uint32_t length = get32(still, at + 4);
    if (type == "ALPH" || type == "VP8 " || type == "VP8L") {
      picture += still.substr(at, 8 + length + length % 2);
    }
    at += 8 + length + length % 2;
  }
  if (picture.empty()) throw std::runtime_error("the tiny WebP holds no picture chunk");
  std::string vp8x;
  vp8x.push_back(0x12);  // animation and alpha flags
  vp8x.append(3, '\0');
  // Canvas sides are stored less one, so 400 is written as 399 and a side must be at least 1.
  put24(vp8x, static_cast<std::uint32_t>(width - 1));
  put24(vp8x, static_cast<std::uint32_t>(height - 1));
  std::string anim;
  put32(anim, 0);  // background colour
  put16(anim, 0);  // loop for ever
  std::string chunks = chunk("VP8X", vp8x) + chunk("ANIM", anim);
  for (int i = 0; i < frames; ++i) {
    std::string frame;
    // Offsets count in steps of two pixels, so frame 3 starts at x = 6 and its 2 x 2 picture
    // covers columns 6 and 7. For all frames to lie on the canvas, `width` must be at least 2 *
    // `frames` and `height` at least 2.
    put24(frame, static_cast<std::uint32_t>(i));  // x offset / 2
    put24(frame, 0);                              // y offset / 2
    put24(frame, 1);                              // width - 1
    put24(frame, 1);                              // height - 1
    put24(frame, 100);                            // duration in milliseconds
    frame.push_back('\0');                        // blend, keep
    chunks += chunk("ANMF", frame + picture);
  }
  put_file(path, riff_webp(chunks));
}

// Only the header depends on the size asked for; the data after it is a fixed filler, so the file
// is 90 bytes long whatever it claims. Sides run from 1 to 16384, as 14 bits hold each side less
// one: 100 x 50 stores 99 and 49.
void write_webp_claim(const std::filesystem::path& path, std::int64_t width, std::int64_t height) {
  // The lossless header: signature 0x2f, then 14 bits each of width - 1 and height - 1, the
  // alpha bit and a 3-bit version 0, least significant bit first.
  const std::uint32_t bits = static_cast<std::uint32_t>(width - 1) |
                             (static_cast<std::uint32_t>(height - 1) << 14) | (1u << 28);
  std::string vp8l(1, '\x2f');
  put32(vp8l, bits);
  vp8l.append(64, '\x55');
  put_file(path, riff_webp(chunk("VP8L", vp8l)));
}

void write_gif_on_screen(const std::filesystem::path& path, std::int64_t width,
                         std::int64_t height, int frames) {
  // The frames are real 2 x 2 pictures, so a large screen costs no pixels. Red is frame * 80
  // modulo 256: frames 0 to 3 get 0, 80, 160 and 240, and frame 4 gets 64.
  write_gif_frames(path, 2, 2, frames, [](int frame, std::int64_t, std::int64_t) {
    return Pixel{static_cast<std::uint8_t>(frame * 80), 90, 200};
  });
  // The logical screen's size follows the signature: two little-endian 16-bit numbers.
  std::string bytes = file_bytes(path);
  std::string screen;
  put16(screen, static_cast<std::uint32_t>(width));
  put16(screen, static_cast<std::uint32_t>(height));
  // The signature fills bytes 0 to 5, so the size sits at 6 to 9; 1000 becomes E8 03. Four bytes
  // replace four, so nothing behind them moves. Each side must fit in 16 bits.
  bytes.replace(6, 4, screen);
  put_file(path, bytes);
}

}  // namespace support
