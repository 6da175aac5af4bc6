// A private temporary folder per test.
#pragma once

#include <filesystem>
#include <string_view>

namespace support {

// A new, uniquely named folder under /tmp, removed with everything in it when the object goes.
// Neither copyable nor movable.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path.
  const std::filesystem::path& path() const;
  // A path inside the folder, the name taken exactly as given.
  std::filesystem::path operator/(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace support
