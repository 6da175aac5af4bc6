// Internal helpers of the image layer: turning library exception reports into MagickError, and
// registered wands that release themselves. Not part of the layer's public interface.
#pragma once

#include <wand/MagickWand.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "magick/loader.h"

namespace magick::detail {

// The library's reports below kErrorFloor (warnings, 300 to 399) never fail an operation.
inline constexpr int kErrorFloor = 400;

// Fetches, clears and frees the object's exception. Throws MagickError with the library's text
// and severity for errors and fatal errors; warnings and "no exception" pass silently.
void check(MagickWand* wand);
void check(PixelWand* wand);
void check(PixelIterator* iterator);

// Fetches, clears and frees the wand's exception without reporting it.
void discard_exception(MagickWand* wand);

// The library's text as UTF-8, undecodable bytes replaced by U+FFFD.
std::string decode_utf8(std::string_view bytes);

// A new MagickWand, started and registered.
MagickWand* new_registered_wand();
// Registers a wand the library handed out (clone, coalesce, transform).
void register_wand(MagickWand* wand);

// Releases a registered object when the scope ends. Neither copyable nor movable.
class ReleaseGuard {
 public:
  explicit ReleaseGuard(void* handle) : handle_(handle) {}
  ~ReleaseGuard();
  ReleaseGuard(const ReleaseGuard&) = delete;
  ReleaseGuard& operator=(const ReleaseGuard&) = delete;
  // Keeps the object alive past the scope.
  void dismiss() { handle_ = nullptr; }

 private:
  void* handle_;
};

// A source image file opened for reading without blocking and checked to be a regular file (a
// symbolic link to one is followed), so that a pipe, socket or device named like an image can
// never stall the event loop in the library's open. Throws MagickError "unable to open image
// '<path>': <reason>" for anything else. Neither copyable nor movable.
class SourceFile {
 public:
  explicit SourceFile(const std::string& path);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  // The open descriptor, positioned at the start of the file.
  int descriptor() const { return fd_; }
  // Reads up to `size` bytes from the start of the file into `out`, without moving the
  // descriptor's offset; gives the count read, less only at the end of the file. Throws
  // MagickError "unable to read image '<path>': <reason>" when the read fails.
  std::size_t read_start(void* out, std::size_t size) const;
  // The file's length in bytes now. Throws as read_start() does when it cannot be had.
  std::uint64_t size() const;

 private:
  std::string path_;
  int fd_ = -1;
};

// Whether the current image of the wand holds its colours as sRGB red, green and blue or as
// gamma-encoded grey (sRGB, grey and luma), so that its first three channels read as the colours
// it shows; anything else must be brought to sRGB first: CMYK, Lab, YCbCr and the like, and
// linear-light RGB (also scRGB) and grey, as a PNG that declares a gamma of 1.0 is read, whose
// values read as sRGB would show too dark.
bool holds_rgb(MagickWand* wand);

// Reads the header (ping) or the whole file into a registered wand. The path is made absolute
// first, so that no file name is taken for a coder prefix, an option or an indirect read. Throws
// the library's error, or the read text when the library reports none, and refuses content that
// is not a raster image.
// Only a regular file is read (SourceFile), and the library reads that very file from its
// checked descriptor, never the name again: a name swapped for a pipe after the check cannot
// stall the read. The wand's own options (a size hint) apply to the read.
// WebP content is read only within the bounds of webp_data() and check_webp_canvas().
void read_into(MagickWand* wand, const std::string& path, bool ping);

// Refuses a picture of width x height with `frames` frames whose width or height lies beyond the
// library's width or height limit, or whose area, counted once a frame, lies beyond its area
// limit: such a picture would take memory out of all proportion, or make the library's own coders
// fail beyond recovery. Throws MagickError naming `path`.
void require_within_limits(std::int64_t width, std::int64_t height, std::uint64_t frames,
                           const std::string& path);

// Reads only the header of an image file, under the same checks as read_into (regular file,
// policy, raster content). WebP content is read by libwebp from the file's first bytes, since
// the library's ping decodes WebP pixels; every other format by the library's ping.
ImageInfo read_header(const std::string& path);

// The text the library's own read failure leaves when it reports nothing.
inline constexpr std::string_view kReadFailedText =
    "MagickReadImage returns false, but did not raise ImageMagick  exception. This can occur "
    "when a delegate is missing, or returns EXIT_SUCCESS without generating a raster.";

// Whether a format name (upper case) is one of the raster formats the program reads.
bool is_raster_format(std::string_view name);

// A library string as std::string, freeing it.
std::string take_string(char* text);

}  // namespace magick::detail
