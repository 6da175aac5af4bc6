/*
 * Creates a uniquely named folder and removes it with its contents on destruction. Clean-up errors
 * go into an error code that is ignored, since a destructor must not throw.
 */
#include "support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <system_error>

namespace support {

TempDir::TempDir() {
  std::string pattern = "/tmp/ferrowyn-test-XXXXXX";
  // Replaces the X characters in place, so the string holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them writable so that removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      // Done before the iterator steps on, because that step opens this folder. Links are left
      // out, as chmod would change their target.
      chmod(it->path().c_str(), 0700);
    }
  }
  // The walk visits what is inside the folder, not the folder itself.
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

const std::filesystem::path& TempDir::path() const { return path_; }

std::filesystem::path TempDir::operator/(std::string_view name) const {
  return path_ / std::filesystem::path(std::string(name));
}

}  // namespace support
