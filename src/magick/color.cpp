/*
 * Converts between colour text, the stored record and 8-bit channels. Parsing uses a temporary
 * PixelWand and copies its result into the record; reading a channel goes the other way, loading
 * the record into a new wand. Each wand is registered when made and released at the end of its
 * scope, also when an exception is thrown.
 */
#include "magick/color.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "magick/check.h"
#include "magick/error.h"
#include "magick/library.h"

namespace magick {
namespace {

PixelWand* new_registered_pixel_wand() {
  start();
  PixelWand* wand = NewPixelWand();
  if (wand == nullptr) throw MagickError("NewPixelWand failed");
  registry::add(wand, [](void* handle) { DestroyPixelWand(static_cast<PixelWand*>(handle)); });
  return wand;
}

// A channel fraction as 8 bits: cut toward zero, kept in 0..255 (high dynamic range builds can
// hand out fractions outside 0..1).
int to_int8(double fraction) {
  const double scaled = std::trunc(255.0 * fraction);
  // Written as a negated comparison so that NaN also gives 0 instead of reaching the integer cast.
  // A fraction of 0.5 scales to 127.5 and is cut to 127.
  if (!(scaled > 0.0)) return 0;
  return static_cast<int>(std::min(scaled, 255.0));
}

}  // namespace

Color::Color(std::string_view text) {
  const MagickPixelPacket zero{};
  PixelWand* wand = new_registered_pixel_wand();
  detail::ReleaseGuard guard(wand);
  PixelSetMagickColor(wand, &zero);
  const std::string bytes(text);
  if (PixelSetColor(wand, bytes.c_str()) == MagickFalse) {
    detail::check(wand);
    throw MagickError("Unrecognized color string \"" + bytes + "\"");
  }
  PixelGetMagickColor(wand, &record_);
}

// The temporary wand lives until the end of the full expression, so it is still valid while the
// library reads the channel.
int Color::red_int8() const { return to_int8(PixelGetRed(ScopedPixelWand(*this).get())); }

int Color::green_int8() const { return to_int8(PixelGetGreen(ScopedPixelWand(*this).get())); }

int Color::blue_int8() const { return to_int8(PixelGetBlue(ScopedPixelWand(*this).get())); }

const MagickPixelPacket& Color::record() const { return record_; }

Color Color::from_record(const MagickPixelPacket& record) {
  Color color;
  color.record_ = record;
  return color;
}

ScopedPixelWand::ScopedPixelWand(const Color& color) : wand_(new_registered_pixel_wand()) {
  PixelSetMagickColor(wand_, &color.record());
}

ScopedPixelWand::~ScopedPixelWand() { registry::release(wand_); }

}  // namespace magick
