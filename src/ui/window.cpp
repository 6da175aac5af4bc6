#include "ui/window.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "magick/icon_frames.h"
#include "tk/photo.h"
#include "ui/photo_image.h"

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;

// How long a window manager gets to take the window into its frame and to maximise it.
constexpr auto kManagerBound = std::chrono::milliseconds(3000);
// The window's size counts as final once it has stayed the same this long.
constexpr auto kSettled = std::chrono::milliseconds(150);

long long winfo(tk::Interp& interp, const char* what) {
  return interp.call({"winfo", what, "."}).as_int();
}

// Processes events for about `ms` milliseconds; a timer wakes the wait so it never blocks on an
// idle display.
void process_events_for(tk::Interp& interp, int ms) {
  bool done = false;
  tk::After wake(interp, ms, [&done] { done = true; });
  while (!done) interp.do_one_event(true);
}

// Whether a window manager has reparented "." into a frame of its own. Tk reports the window
// itself as its frame while nobody has.
bool managed_by_window_manager(tk::Interp& interp) {
  const long long frame = std::stoll(interp.call({"wm", "frame", "."}).str(), nullptr, 0);
  return frame != winfo(interp, "id");
}

// Makes "." fill the screen, for a display without a window manager.
void fill_screen(tk::Interp& interp) {
  const std::string geometry = std::to_string(winfo(interp, "screenwidth")) + "x" +
                               std::to_string(winfo(interp, "screenheight")) + "+0+0";
  interp.call({"wm", "geometry", ".", geometry});
  interp.update();
}

}  // namespace

void maximize(tk::Interp& interp) {
  interp.call({"wm", "attributes", ".", "-zoomed", 1});
  // Maps the window; Tk waits for the window manager's answer to the map itself.
  interp.update();
  const auto start = Clock::now();
  bool managed = managed_by_window_manager(interp);
  while (!managed && Clock::now() - start < std::chrono::milliseconds(200)) {
    process_events_for(interp, 20);
    managed = managed_by_window_manager(interp);
  }
  if (!managed) {
    fill_screen(interp);
    return;
  }
  // The manager resizes the window after mapping it; wait until it has left its requested size
  // and then stays put.
  long long width = winfo(interp, "width"), height = winfo(interp, "height");
  bool left_requested = false;
  auto stable_since = Clock::now();
  while (Clock::now() - start < kManagerBound) {
    process_events_for(interp, 20);
    const long long w = winfo(interp, "width"), h = winfo(interp, "height");
    if (w != width || h != height) {
      width = w;
      height = h;
      stable_since = Clock::now();
    }
    left_requested =
        left_requested || w != winfo(interp, "reqwidth") || h != winfo(interp, "reqheight");
    if (left_requested && Clock::now() - stable_since >= kSettled) return;
  }
  // The manager did not maximise the window in time: fill the screen instead.
  if (!left_requested) fill_screen(interp);
}

void set_window_icon(tk::Interp& interp, const std::filesystem::path& ico) {
  std::vector<std::unique_ptr<tk::Photo>> photos;
  std::vector<tk::Obj> words{"wm", "iconphoto", "."};
  for (const magick::Rgba& frame : magick::load_frames(ico)) {
    photos.push_back(make_photo(interp, frame));
    words.emplace_back(photos.back()->name());
  }
  // Tk copies the pictures into the window's icon property, so the photos may go afterwards.
  interp.call(words);
}

}  // namespace ui
