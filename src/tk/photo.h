#pragma once
// Tk photo images filled from 8-bit RGBA pixels.

#include <cstdint>
#include <string>

#include "tk/interp.h"

namespace tk {

// One Tk photo image; destroying the object deletes the image. Neither copyable nor movable
// (widgets refer to it by name).
class Photo {
 public:
  explicit Photo(Interp& interp);
  ~Photo();
  Photo(const Photo&) = delete;
  Photo& operator=(const Photo&) = delete;

  // Replaces the picture with `width` x `height` RGBA pixels, rows top to bottom.
  void put_rgba(std::int64_t width, std::int64_t height, const unsigned char* pixels);
  // The image's name, for a widget's -image option.
  const std::string& name() const { return name_; }
  long long width();
  long long height();

 private:
  Interp& interp_;
  std::string name_;
};

}  // namespace tk
