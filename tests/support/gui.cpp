/*
 * Runs Tk's event loop for a bounded time and feeds it mouse events. Both waits share one step
 * that blocks for a single event with a timer as its upper bound, so they sleep between events.
 * The mouse helpers bring the layout up to date first, generate events, and update again to
 * process what follows.
 */
#include "support/gui.h"

#include <algorithm>
#include <chrono>

namespace support {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the next event, but no longer than `ms`: a timer wakes the wait.
void one_event_within(tk::Interp& interp, int ms) {
  tk::After wake(interp, ms, [] {});
  interp.do_one_event(true);
}

}  // namespace

void pump_for(tk::Interp& interp, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // The cast cuts fractions off: with 0.4 ms left the count is 0, which is raised to 1 so that
    // the timer always gets a positive delay.
    one_event_within(interp, static_cast<int>(std::max<long long>(1, left.count())));
  }
  interp.update();
}

bool pump_until(tk::Interp& interp, const std::function<bool()>& done, int max_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(max_ms);
  while (!done()) {
    // Asks once more at the deadline, as the condition may have come true since the loop tested
    // it.
    if (Clock::now() >= end) return done();
    one_event_within(interp, 10);
  }
  return true;
}

void click_at(tk::Widget& widget, int x, int y) {
  tk::Interp& interp = widget.interp();
  interp.update();
  for (const char* event : {"<ButtonPress-1>", "<ButtonRelease-1>"}) {
    interp.call({"event", "generate", widget.path(), event, "-x", x, "-y", y});
  }
  interp.update();
}

void click(tk::Widget& widget) {
  widget.interp().update();
  click_at(widget, static_cast<int>(widget.winfo("width") / 2),
           static_cast<int>(widget.winfo("height") / 2));
}

void move_pointer(tk::Widget& widget, int x, int y) {
  tk::Interp& interp = widget.interp();
  interp.update();
  interp.call({"event", "generate", widget.path(), "<Motion>", "-warp", 1, "-x", x, "-y", y});
  interp.update();
}

void move_pointer_to_screen(tk::Interp& interp, int x, int y) {
  interp.update();
  // Event coordinates count from the main window's corner, so its screen position is taken off:
  // with the window at 100, screen x 250 becomes 150.
  interp.call({"event", "generate", ".", "<Motion>", "-warp", 1, "-x",
               x - interp.call({"winfo", "rootx", "."}).as_int(), "-y",
               y - interp.call({"winfo", "rooty", "."}).as_int()});
  interp.update();
}

}  // namespace support
