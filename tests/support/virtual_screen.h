#pragma once
// Virtual X screens of a chosen size, each an Xvfb server of its own with a window manager, for
// tests that start the program on several screen sizes.

#include <sys/types.h>

#include <string>

namespace support {

// One Xvfb server on a display number that the server picks itself (so test runs side by side
// never collide), with the openbox window manager running on it. Neither copyable nor movable.
class VirtualScreen {
 public:
  // Starts the server and the window manager and waits until the manager takes windows in.
  // With a `dpi` the server reports that resolution (Tk's scaling follows it); without one
  // (0) it reports its own default. Throws std::runtime_error when either cannot be started.
  VirtualScreen(int width, int height, int dpi = 0);
  // Ends the window manager and the server.
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // The display name (":3"), as DISPLAY takes it.
  const std::string& display() const { return display_; }

 private:
  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::string display_;
};

// A virtual screen of `width` x `height` (at `dpi`, as above) that stays up until the test
// program ends. A test
// process that talks to a display through Tk must not see that display go away (Xlib ends the
// process when a connection breaks), so the screens are ended only after the last test.
VirtualScreen& virtual_screen(int width, int height, int dpi = 0);

}  // namespace support
