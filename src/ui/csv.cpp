#include "ui/csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

namespace ui {

namespace {

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// Closes a descriptor and removes the temporary file unless told it is in place.
struct TempFile {
  std::filesystem::path path;
  int fd = -1;
  bool keep = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!keep) ::unlink(path.c_str());
  }
};

// The file that a write to `target` lands in: a symbolic link at the end of the path is
// followed, and so is each link it leads to, up to the name that is no link (which need not exist
// yet). A link's relative text counts from the folder it lies in.
std::filesystem::path link_target(const std::filesystem::path& target) {
  // The kernel's own limit on a chain of links.
  constexpr int kMaxLinks = 40;
  std::filesystem::path path = target;
  for (int followed = 0;; ++followed) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (followed == kMaxLinks) fail(ELOOP, "cannot replace", target);
    std::string text(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 256, '\0');
    ssize_t length = 0;
    while ((length = ::readlink(path.c_str(), text.data(), text.size())) >= 0 &&
           static_cast<std::size_t>(length) == text.size()) {
      text.resize(text.size() * 2);
    }
    if (length < 0) fail(errno, "cannot replace", target);
    text.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next(text);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// Spreadsheets run a cell that starts with one of these as a formula.
bool starts_like_formula(const std::string& field) {
  return !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string::npos;
}

std::filesystem::path temp_name(const std::filesystem::path& folder) {
  static std::atomic<unsigned> counter{0};
  static std::mt19937_64 random{std::random_device{}()};
  return folder / (".ferrowyn-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
                   "-" + std::to_string(random() % 1000000007u) + ".tmp");
}

}  // namespace

std::string csv_record(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    // The guard's quote makes the cell a text; the quote is part of the field for the rules
    // below.
    const std::string field = starts_like_formula(fields[i]) ? "'" + fields[i] : fields[i];
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      out += field;
      continue;
    }
    out += '"';
    for (char c : field) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
  return out;
}

std::string csv_text(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  if (!header.empty()) out += csv_record(header);
  for (const std::vector<std::string>& row : rows) out += csv_record(row);
  return out;
}

void write_file_atomically(const std::filesystem::path& target, std::string_view text) {
  const std::filesystem::path file = link_target(target);
  struct stat existing {};
  const bool exists = ::stat(file.c_str(), &existing) == 0;
  const bool regular = exists && S_ISREG(existing.st_mode);
  // A device, pipe or socket is never swapped for a file; a folder fails at the rename.
  if (exists && !regular && !S_ISDIR(existing.st_mode)) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "cannot replace " + target.string() + ", which is not a regular file");
  }
  // The rename would pass over a file that its owner protected; the effective ids decide, as
  // they do for an open, so root may write any file.
  if (regular && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
    throw std::system_error(errno, std::generic_category(),
                            "unable to write '" + target.string() + "'");
  }
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  TempFile temp;
  for (int attempt = 0;; ++attempt) {
    temp.path = temp_name(folder);
    temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temp.fd >= 0) break;
    if (errno != EEXIST || attempt > 100) {
      temp.keep = true;  // nothing was created
      fail(errno, "cannot create a temporary file in", folder);
    }
  }
  // A replaced file keeps its permissions.
  if (regular && ::fchmod(temp.fd, existing.st_mode & 07777) != 0) {
    fail(errno, "cannot set mode of", target);
  }
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(temp.fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "cannot write", temp.path);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(temp.fd) != 0) fail(errno, "cannot flush", temp.path);
  int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) fail(errno, "cannot close", temp.path);
  if (::rename(temp.path.c_str(), file.c_str()) != 0) fail(errno, "cannot replace", target);
  temp.keep = true;
  // Make the rename itself durable; the file is in place either way.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void write_csv(const std::filesystem::path& target, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows) {
  write_file_atomically(target, csv_text(header, rows));
}

}  // namespace ui
