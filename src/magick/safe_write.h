// Replacing a file safely: the one way this program writes a file, for images and exports alike.
#pragma once

#include <filesystem>
#include <string_view>

namespace magick {

// Writes `bytes` to a new temporary file beside the file that `filename` names (through its
// symbolic links, so a link stays a link), syncs it and renames it over that file. A link that
// lies in a sticky world-writable folder (a shared temporary folder) is followed only where the
// kernel would follow it: when it belongs to the running user or to the folder's owner; any
// other is refused ("unable to write '<path>': Permission denied"), so that a link another user
// planted cannot lead the write elsewhere. An existing file must be a regular file that the
// running user may write: a write that the file's own protection would refuse is refused here
// too, although the rename itself would pass. A replaced file is a new file (a hard link to the
// old one keeps the old content) that keeps the old one's mode without the setuid and setgid
// bits, and its owner and group as far as the running user may give them (root always, another
// user the group when they belong to it); a new file gets the mode an ordinary create would
// give. The process-wide umask is never changed. On any failure the temporary file is gone, an
// existing file is untouched, and MagickError says what failed, naming `filename`.
void write_file_replacing(const std::filesystem::path& filename, std::string_view bytes);

}  // namespace magick
