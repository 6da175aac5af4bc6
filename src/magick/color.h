// One colour in ImageMagick's own record form, parsed from the library's colour syntax.
// This file shares its include name with ImageMagick 6's own "magick/color.h", which the
// library's headers include by that name, some from inside their extern "C" blocks. So it has no
// #pragma once: included on its own it pulls in the whole library first (which includes this
// file again at the right point), every inclusion brings in the library's header of the same
// name, and its own part is C++ and guarded.
#ifndef MAGICKCORE_CORE_H
#include <wand/MagickWand.h>
#endif
#include_next <magick/color.h>

#ifndef FERROWYN_MAGICK_COLOR_H_
#define FERROWYN_MAGICK_COLOR_H_

extern "C++" {

#include <string_view>

typedef struct _PixelWand PixelWand;

namespace magick {

// A colour held as a MagickPixelPacket. It holds no library object between uses: every time a
// channel is read or the colour is handed to the library, a PixelWand is made and destroyed.
// Copyable and movable.
class Color {
 public:
  // Parses an ImageMagick colour string ("rgb(1, 2, 3)", "none", "transparent", ...); throws
  // MagickError "Unrecognized color string \"...\"" when the library does not accept it.
  explicit Color(std::string_view text);

  // The channels as 8-bit integers: 255 times the channel fraction cut toward zero, kept in
  // 0..255.
  int red_int8() const;
  int green_int8() const;
  int blue_int8() const;

  // The library's record of the colour.
  const MagickPixelPacket& record() const;

  // A colour from a record the library filled.
  static Color from_record(const MagickPixelPacket& record);

 private:
  Color() = default;
  MagickPixelPacket record_{};
};

// A registered PixelWand holding a colour for the length of one library call. Neither copyable
// nor movable.
class ScopedPixelWand {
 public:
  explicit ScopedPixelWand(const Color& color);
  ~ScopedPixelWand();
  ScopedPixelWand(const ScopedPixelWand&) = delete;
  ScopedPixelWand& operator=(const ScopedPixelWand&) = delete;

  PixelWand* get() const { return wand_; }

 private:
  PixelWand* wand_;
};

}  // namespace magick

}  // extern "C++"

#endif  // FERROWYN_MAGICK_COLOR_H_
