#pragma once
// Decoded pixels as Tk photo images: the preview and the info icons.

#include <memory>

#include "magick/loader.h"
#include "tk/interp.h"
#include "tk/photo.h"

namespace ui {

// A new photo image showing `pixels` at their own size. Throws std::invalid_argument when the
// pixel buffer does not hold width x height RGBA quadruples, tk::Error when Tk refuses the size.
std::unique_ptr<tk::Photo> make_photo(tk::Interp& interp, const magick::Rgba& pixels);

}  // namespace ui
