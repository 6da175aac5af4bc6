// Replacing a file safely: the one way this program writes a file, for images and exports alike.
#pragma once

#include <filesystem>
#include <string_view>

namespace magick {

// Writes `bytes` to a new temporary file beside the file that `filename` names (through its
// symbolic links, so a link stays a link), syncs it and renames it over that file. An existing
// file must be a regular file that the running user may write: a write that the file's own
// protection would refuse is refused here too ("unable to write '<path>': Permission denied"),
// although the rename itself would pass. A replaced file keeps its mode; a new one gets the mode
// an ordinary create would give. On any failure the temporary file is gone, an existing file is
// untouched, and MagickError says what failed, naming `filename`.
void write_file_replacing(const std::filesystem::path& filename, std::string_view bytes);

}  // namespace magick
