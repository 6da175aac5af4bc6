// Failures of the image layer: one error type carrying the text and, for failures reported by
// ImageMagick, the library's severity.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace magick {

// An image operation that failed. severity() is the library's ExceptionType value when the
// library reported the failure, and nothing when this program refused an argument itself.
// Copyable and movable, like every exception.
class MagickError : public std::runtime_error {
 public:
  explicit MagickError(std::string text, std::optional<int> severity = std::nullopt);

  // The library's ExceptionType value (400..499 errors, 700..799 fatal errors), if any.
  std::optional<int> severity() const;

 private:
  std::optional<int> severity_;
};

}  // namespace magick
