#pragma once
// Driving Tk fields as a user does: key presses and releases into the focused field, pastes
// from the clipboard, focus moving away. Every helper processes the events it caused.

#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"
#include "tk/widget.h"

namespace support {

// Processes every pending event and redraw.
void pump(tk::Interp& interp);

// Gives `widget` the keyboard focus (forced, as a click in a window of another program would
// not) and processes the events that follows.
void focus(tk::Widget& widget);

// Presses and releases the key `keysym` ("5", "a", "minus", "BackSpace", "Right") in `widget`,
// which gets the focus first.
void press_key(tk::Widget& widget, std::string_view keysym);

// Types `text` one key at a time into `widget`; each character is pressed and released.
void type_text(tk::Widget& widget, std::string_view text);

// Puts `text` on the clipboard and pastes it into `widget` (the <<Paste>> virtual event).
void paste(tk::Widget& widget, std::string_view text);

// Moves the keyboard focus from wherever it is to `other`.
void move_focus_to(tk::Widget& other);

// Starts collecting the errors of event handlers (Tk's background errors) instead of printing
// them; background_errors() returns those collected so far.
void collect_background_errors(tk::Interp& interp);
std::vector<std::string> background_errors(tk::Interp& interp);

}  // namespace support
