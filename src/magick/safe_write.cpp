#include "magick/safe_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wand/MagickWand.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Whether the kernel would follow the link described by `link` that lies in `folder`: in a
// folder that is sticky and world-writable (a shared temporary folder), only a link of the
// running user or of the folder's owner is followed, so that a link another user planted there
// cannot lead a write to a file of the running user. This program reads the link itself, so the
// kernel's own check never sees it; it is made here instead.
bool may_follow(const std::filesystem::path& folder, const struct stat& link) {
  if (link.st_uid == geteuid()) return true;
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) return false;
  const bool shared = (status.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return !shared || status.st_uid == link.st_uid;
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
    if (!may_follow(folder_of(target), status)) throw_errno("unable to write", filename, EACCES);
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

// A name for a temporary file that nobody can guess ahead: where the system's random source
// fails, a counter and the clock still make each try differ, and O_EXCL keeps any clash safe.
std::string random_name() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t bits[2] = {};
  if (getrandom(bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    bits[0] =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    bits[1] = (static_cast<std::uint64_t>(getpid()) << 32) ^ counter.fetch_add(1);
  }
  std::string name = ".ferrowyn-save-";
  for (std::uint64_t word : bits) {
    for (int i = 0; i < 6; ++i) {
      name += kLetters[word % (sizeof kLetters - 1)];
      word /= sizeof kLetters - 1;
    }
  }
  return name;
}

// Gives the new file the replaced file's owner and group as far as the running user may: root
// may give both; another user may give a group they belong to, and otherwise the new file stays
// theirs. Only a refusal of the change is accepted; any other failure is a failed write.
int keep_owner(int fd, const struct stat& old) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return errno;
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return 0;
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
  if (errno != EPERM) return errno;
  if (now.st_gid == old.st_gid || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return 0;
  return errno == EPERM ? 0 : errno;
}

}  // namespace

void write_file_replacing(const std::filesystem::path& filename, std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  const std::filesystem::path target = write_target(filename);
  struct stat existing {};
  // Not through a link: a link that appeared here since the chain was followed is not a file.
  const bool exists = lstat(target.c_str(), &existing) == 0;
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
  // A new file is made as an ordinary create makes it, the kernel applying the umask (or the
  // folder's default permissions). A replacement starts private and gets the old file's owner,
  // then its mode: setting the mode last keeps it whole (a change of owner clears some bits),
  // and the setuid and setgid bits are dropped, since they were granted to other content.
  const mode_t create_mode = regular ? 0600 : 0666;
  const mode_t kept_mode = existing.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
  const std::filesystem::path folder = folder_of(target);
  constexpr int kTries = 100;
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = (folder / random_name()).string();
    fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, create_mode);
    if (fd < 0 && (errno != EEXIST || attempt + 1 == kTries)) {
      throw_errno("unable to create a file in the folder of", filename, errno);
    }
  }
  auto fail = [&](std::string_view what, int error) {
    close(fd);
    unlink(temporary.c_str());
    throw_errno(what, filename, error);
  };
  if (regular) {
    if (const int error = keep_owner(fd, existing); error != 0) fail("unable to write", error);
    if (fchmod(fd, kept_mode) != 0) fail("unable to write", errno);
  }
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
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    fsync(folder_fd);
    close(folder_fd);
  }
}

}  // namespace magick
