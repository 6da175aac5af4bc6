/*
 * Turns a per-pixel function into an encoded image file through MagickWand, and reads files back
 * as pixels, size, format, depth or image count. A writer fills an RGBA buffer, hands it to a
 * fresh wand, sets the format, encodes in memory and writes the bytes itself; a reader loads the
 * bytes, decodes them from memory and starts at the first image. The library therefore gets no
 * path, and neither an extension nor special characters in a file name affect the result. Failures
 * of the checked library calls end in a std::runtime_error that carries the library's own text.
 */
#include "support/image_factory.h"

#include <wand/MagickWand.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace support {
namespace {

// The factory works on the library directly, beside the program's own object registry, so that
// making fixtures never shows up in the registry checks of the tests.
struct WandDeleter {
  void operator()(MagickWand* wand) const { DestroyMagickWand(wand); }
};
using Wand = std::unique_ptr<MagickWand, WandDeleter>;

Wand new_wand() {
  // Genesis does its work only on the first call, so repeating it for each wand is cheap and no
  // test needs a set-up step.
  MagickWandGenesis();
  return Wand(NewMagickWand());
}

// The exception text belongs to MagickWand's allocator, so it is copied into `message` and
// released before the throw. The wand itself is only borrowed and stays with the caller.
[[noreturn]] void fail(MagickWand* wand, const std::string& what) {
  ExceptionType severity;
  char* text = MagickGetException(wand, &severity);
  std::string message = what + ": " + (text ? text : "");
  if (text) MagickRelinquishMemory(text);
  throw std::runtime_error(message);
}

// Calls `fill` once per pixel, row by row from the top, and adds the result to the wand as a new
// image. The wand must hold that image before a caller can set its format or encode it.
void constitute(MagickWand* wand, std::int64_t w, std::int64_t h,
                const std::function<Pixel(std::int64_t, std::int64_t)>& fill, int depth) {
  const auto count = static_cast<std::size_t>(w * h * 4);
  bool opaque = true;
  if (depth == 16) {
    std::vector<std::uint16_t> data(count);
    for (std::int64_t y = 0; y < h; ++y) {
      for (std::int64_t x = 0; x < w; ++x) {
        const Pixel p = fill(x, y);
        opaque = opaque && p.a == 255;
        // Four samples per pixel: in an image 10 wide, pixel (3, 2) starts at (2 * 10 + 3) * 4 =
        // 92.
        std::uint16_t* out = &data[static_cast<std::size_t>((y * w + x) * 4)];
        // Times 257 stretches 0..255 over the full 0..65535 by repeating the byte in both halves:
        // 200 (0xC8) becomes 51400 (0xC8C8), and 255 becomes 65535.
        out[0] = static_cast<std::uint16_t>(p.r * 257);
        out[1] = static_cast<std::uint16_t>(p.g * 257);
        out[2] = static_cast<std::uint16_t>(p.b * 257);
        out[3] = static_cast<std::uint16_t>(p.a * 257);
      }
    }
    if (MagickConstituteImage(wand, w, h, "RGBA", ShortPixel, data.data()) == MagickFalse) {
      fail(wand, "constitute");
    }
  } else {
    std::vector<unsigned char> data(count);
    for (std::int64_t y = 0; y < h; ++y) {
      for (std::int64_t x = 0; x < w; ++x) {
        const Pixel p = fill(x, y);
        opaque = opaque && p.a == 255;
        unsigned char* out = &data[static_cast<std::size_t>((y * w + x) * 4)];
        out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
      }
    }
    if (MagickConstituteImage(wand, w, h, "RGBA", CharPixel, data.data()) == MagickFalse) {
      fail(wand, "constitute");
    }
  }
  // The buffer has an alpha sample for every pixel, so without this an opaque picture would still
  // carry an alpha channel. A single pixel with alpha below 255 keeps the channel.
  if (opaque) MagickSetImageAlphaChannel(wand, DeactivateAlphaChannel);
  MagickSetImageDepth(wand, depth == 16 ? 16 : 8);
}

// With `several` the wand's whole image sequence goes into one file, otherwise just the current
// image.
void write_blob(MagickWand* wand, const std::filesystem::path& path, bool several) {
  std::size_t size = 0;
  unsigned char* blob =
      several ? MagickGetImagesBlob(wand, &size) : MagickGetImageBlob(wand, &size);
  if (blob == nullptr) fail(wand, "encode " + path.string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(blob), static_cast<std::streamsize>(size));
  MagickRelinquishMemory(blob);
  // Flushing here brings out a write error while it can still be reported; the stream's destructor
  // would swallow it. A file that could not be opened is caught here too, as its stream has
  // already failed.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// Reads the file's bytes ourselves, so that any file name is taken literally.
Wand read_wand(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  Wand wand = new_wand();
  if (MagickReadImageBlob(wand.get(), bytes.data(), bytes.size()) == MagickFalse) {
    fail(wand.get(), "read " + path.string());
  }
  // Reading a sequence can leave a later image current, while the readers of size, format, depth
  // and pixels all ask for the current one.
  MagickSetFirstIterator(wand.get());
  return wand;
}

}  // namespace

void write_image(const std::filesystem::path& path, std::int64_t w, std::int64_t h,
                 const std::function<Pixel(std::int64_t x, std::int64_t y)>& fill,
                 std::string_view format, int depth) {
  Wand wand = new_wand();
  constitute(wand.get(), w, h, fill, depth);
  // A string_view need not end in a null character, hence the std::string copy.
  if (MagickSetImageFormat(wand.get(), std::string(format).c_str()) == MagickFalse) {
    fail(wand.get(), "format " + std::string(format));
  }
  write_blob(wand.get(), path, false);
}

// Takes the samples unscaled, whereas the 16-bit branch of write_image can yield only multiples of
// 257. A value such as 1000 can be written only this way.
void write_image16(const std::filesystem::path& path, std::int64_t w, std::int64_t h,
                   const std::function<Pixel16(std::int64_t x, std::int64_t y)>& fill,
                   std::string_view format) {
  std::vector<std::uint16_t> data(static_cast<std::size_t>(w * h * 4));
  bool opaque = true;
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const Pixel16 p = fill(x, y);
      opaque = opaque && p.a == 65535;
      std::uint16_t* out = &data[static_cast<std::size_t>((y * w + x) * 4)];
      out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
    }
  }
  Wand wand = new_wand();
  if (MagickConstituteImage(wand.get(), w, h, "RGBA", ShortPixel, data.data()) == MagickFalse) {
    fail(wand.get(), "constitute");
  }
  if (opaque) MagickSetImageAlphaChannel(wand.get(), DeactivateAlphaChannel);
  MagickSetImageDepth(wand.get(), 16);
  if (MagickSetImageFormat(wand.get(), std::string(format).c_str()) == MagickFalse) {
    fail(wand.get(), "format " + std::string(format));
  }
  write_blob(wand.get(), path, false);
}

void write_solid(const std::filesystem::path& path, std::int64_t w, std::int64_t h, Pixel color,
                 std::string_view format) {
  write_image(
      path, w, h, [color](std::int64_t, std::int64_t) { return color; }, format);
}

void write_gif_frames(const std::filesystem::path& path, std::int64_t w, std::int64_t h, int frames,
                      const std::function<Pixel(int frame, std::int64_t x, std::int64_t y)>& fill) {
  Wand all = new_wand();
  for (int i = 0; i < frames; ++i) {
    Wand frame = new_wand();
    // Each frame gets its own wand; MagickAddImage copies the image, so the frame's wand may go at
    // the end of the pass.
    constitute(
        frame.get(), w, h, [&](std::int64_t x, std::int64_t y) { return fill(i, x, y); }, 8);
    // The delay counts hundredths of a second, so each frame shows for a tenth of a second.
    MagickSetImageDelay(frame.get(), 10);
    if (MagickAddImage(all.get(), frame.get()) == MagickFalse) fail(all.get(), "add frame");
  }
  // After a reset the first MagickNextImage lands on the first image, so the loop below reaches
  // every frame.
  MagickResetIterator(all.get());
  while (MagickNextImage(all.get()) != MagickFalse) MagickSetImageFormat(all.get(), "GIF");
  MagickSetFormat(all.get(), "GIF");
  write_blob(all.get(), path, true);
}

// Decodes the whole file for one pixel; to check many pixels, read_pixels16 decodes it just once.
Pixel read_pixel(const std::filesystem::path& path, std::int64_t x, std::int64_t y) {
  Wand wand = read_wand(path);
  unsigned char rgba[4] = {};
  if (MagickExportImagePixels(wand.get(), x, y, 1, 1, "RGBA", CharPixel, rgba) == MagickFalse) {
    fail(wand.get(), "export pixel");
  }
  return Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}

Size read_size(const std::filesystem::path& path) {
  Wand wand = read_wand(path);
  return Size{static_cast<std::int64_t>(MagickGetImageWidth(wand.get())),
              static_cast<std::int64_t>(MagickGetImageHeight(wand.get()))};
}

std::string read_format(const std::filesystem::path& path) {
  Wand wand = read_wand(path);
  char* format = MagickGetImageFormat(wand.get());
  std::string out = format ? format : "";
  if (format) MagickRelinquishMemory(format);
  return out;
}

Pixels16 export_pixels16(MagickWand* wand) {
  Pixels16 out;
  out.width = static_cast<std::int64_t>(MagickGetImageWidth(wand));
  out.height = static_cast<std::int64_t>(MagickGetImageHeight(wand));
  std::vector<std::uint16_t> data(static_cast<std::size_t>(out.width * out.height * 4));
  if (MagickExportImagePixels(wand, 0, 0, out.width, out.height, "RGBA", ShortPixel, data.data()) ==
      MagickFalse) {
    fail(wand, "export pixels");
  }
  out.pixels.resize(data.size() / 4);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    // Regroups the flat samples four at a time: pixel 2 takes data[8] to data[11].
    out.pixels[i] = Pixel16{data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]};
  }
  return out;
}

Pixels16 read_pixels16(const std::filesystem::path& path) {
  // The temporary Wand lives until the whole expression is done, so the raw pointer stays valid
  // during the export, and the result holds its own copies.
  return export_pixels16(read_wand(path).get());
}

std::size_t read_depth(const std::filesystem::path& path) {
  return MagickGetImageDepth(read_wand(path).get());
}

std::size_t read_image_count(const std::filesystem::path& path) {
  return MagickGetNumberImages(read_wand(path).get());
}

}  // namespace support
