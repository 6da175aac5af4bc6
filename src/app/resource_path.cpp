/*
 * Joins a name to the working folder at each call; an absolute name replaces that folder.
 */
#include "app/resource_path.h"

namespace ferrowyn {

std::filesystem::path resource_path(std::string_view relative_path) {
  return std::filesystem::absolute(std::filesystem::current_path()) /
         std::filesystem::path(relative_path);
}

}  // namespace ferrowyn
