// ImageMagick's own command-line tool, for fixtures and reference results made outside the
// program (the program's policy refuses coder strings such as xc: and gradient:).
#pragma once

#include <string>
#include <vector>

namespace support {

// Runs `convert` with the given arguments, one word each, without a shell; its output goes to
// the null device. Throws std::runtime_error when it cannot start or does not exit with 0.
void run_convert(const std::vector<std::string>& args);

// Runs `identify` the same way and gives what it printed.
std::string run_identify(const std::vector<std::string>& args);

}  // namespace support
