#pragma once
// Time and the mouse for GUI tests: processing events for a while or until something holds, and
// clicking widgets as a user does.

#include <functional>

#include "tk/interp.h"
#include "tk/widget.h"

namespace support {

// Processes events and redraws for about `ms` milliseconds of wall time.
void pump_for(tk::Interp& interp, int ms);

// Processes events until `done` answers true or `max_ms` milliseconds have passed; returns the
// last answer of `done`. Bounds a wait; it measures nothing.
bool pump_until(tk::Interp& interp, const std::function<bool()>& done, int max_ms = 5000);

// Presses and releases mouse button 1 at the middle of `widget` (or at x, y inside it) and
// processes the events that follow. The widget is laid out first.
void click(tk::Widget& widget);
void click_at(tk::Widget& widget, int x, int y);

// Moves the real pointer to x, y inside `widget` (or to x, y of the screen), so that the X
// server sends the crossing events a user's mouse would, and processes them.
void move_pointer(tk::Widget& widget, int x, int y);
void move_pointer_to_screen(tk::Interp& interp, int x, int y);

}  // namespace support
