#pragma once
// Where the program's resource files are found.

#include <filesystem>
#include <string_view>

namespace ferrowyn {

// The full path of `relative_path` in the process's current working folder, made absolute.
// The program never changes its working folder, so this is the folder it was started from.
// Whether the file exists is not tested: reading a missing file fails at the caller.
std::filesystem::path resource_path(std::string_view relative_path);

}  // namespace ferrowyn
