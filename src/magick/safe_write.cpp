#include "magick/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wand/MagickWand.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "magick/error.h"

namespace magick {
namespace {

[[noreturn]] void throw_errno(std::string_view what, const std::filesystem::path& filename,
                              int error) {
  throw MagickError(std::string(what) + " '" + filename.string() + "': " + std::strerror(error),
                    static_cast<int>(FileOpenError));
}

// The file that a write to filename lands in: a symbolic link at the end of the path is followed,
// and so is each link it leads to, up to the name that is no link (which need not exist yet: a
// dangling link gets its file made). A link's relative text counts from the folder it lies in.
std::filesystem::path write_target(const std::filesystem::path& filename) {
  // The kernel's own limit on a chain of links.
  constexpr int kMaxLinks = 40;
  std::filesystem::path target = filename;
  for (int followed = 0;; ++followed) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    if (followed == kMaxLinks) throw_errno("unable to write", filename, ELOOP);
    std::string text(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 256, '\0');
    ssize_t length = 0;
    while ((length = readlink(target.c_str(), text.data(), text.size())) >= 0 &&
           static_cast<std::size_t>(length) == text.size()) {
      text.resize(text.size() * 2);
    }
    if (length < 0) throw_errno("unable to write", filename, errno);
    text.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next(text);
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

}  // namespace

void write_file_replacing(const std::filesystem::path& filename, std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  const std::filesystem::path target = write_target(filename);
  struct stat existing {};
  const bool exists = stat(target.c_str(), &existing) == 0;
  const bool regular = exists && S_ISREG(existing.st_mode);
  // A device, pipe or socket is never swapped for a file; a folder fails at the rename.
  if (exists && !regular && !S_ISDIR(existing.st_mode)) {
    throw MagickError("unable to write '" + filename.string() + "': not a regular file",
                      static_cast<int>(FileOpenError));
  }
  // The effective ids decide, as they do for an open: root may write any file.
  if (regular && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    throw_errno("unable to write", filename, errno);
  }
  // A new file gets the permissions an ordinary create would give; a replaced one keeps its own.
  mode_t mode = existing.st_mode & 07777;
  if (!regular) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ".ferrowyn-save-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw_errno("unable to create a file in the folder of", filename, errno);
  const std::string temporary = pattern;
  auto fail = [&](std::string_view what, int error) {
    close(fd);
    unlink(temporary.c_str());
    throw_errno(what, filename, error);
  };
  if (fchmod(fd, mode) != 0) fail("unable to write", errno);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("unable to write", errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) fail("unable to write", errno);
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    throw_errno("unable to write", filename, error);
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    throw_errno("unable to write", filename, error);
  }
  // Make the rename itself durable.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (folder_fd >= 0) {
    fsync(folder_fd);
    close(folder_fd);
  }
}

}  // namespace magick
