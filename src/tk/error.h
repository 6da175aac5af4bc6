#pragma once
// The error type of the Tcl/Tk binding.

#include <stdexcept>
#include <string>

namespace tk {

// A Tcl command that failed, with the interpreter's message. Copyable.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tk
