/*
 * Passes the text to std::runtime_error, so what() returns it, and keeps the optional severity
 * beside it.
 */
#include "magick/error.h"

#include <utility>

namespace magick {

MagickError::MagickError(std::string text, std::optional<int> severity)
    : std::runtime_error(std::move(text)), severity_(severity) {}

std::optional<int> MagickError::severity() const { return severity_; }

}  // namespace magick
