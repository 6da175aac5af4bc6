// Every picture of a Windows icon file, for the window's icon.
#pragma once

#include <filesystem>
#include <vector>

#include "magick/loader.h"

namespace magick {

// Decodes every picture of a Windows icon (.ico) file as 8-bit RGBA, in the file's order, each
// entry stored as BMP or as PNG. Throws MagickError when the file is missing or unreadable, or
// does not begin with an icon's header (a PNG named .ico, say).
std::vector<Rgba> load_frames(const std::filesystem::path& filename);

}  // namespace magick
