// Every picture of a Windows icon file, for the window's icon.
#pragma once

#include <filesystem>
#include <vector>

#include "magick/loader.h"

namespace magick {

// Decodes every image of a Windows icon (.ico) file as 8-bit RGBA, in the file's order. Throws
// MagickError when the file is missing or unreadable, or holds anything but icon content.
std::vector<Rgba> load_frames(const std::filesystem::path& filename);

}  // namespace magick
