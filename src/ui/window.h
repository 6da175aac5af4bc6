#pragma once
// The main window's state and icon on the X11 desktop.

#include <filesystem>

#include "tk/interp.h"

namespace ui {

// Maximises the main window ".". Where a window manager runs, it is asked for the zoomed state
// and the call waits (a bounded time, processing events) until the window has taken its
// maximised size; where none answers, the window is made to fill the screen. Either way a
// measurement of the window right after this call sees its final size.
void maximize(tk::Interp& interp);

// Sets every picture of the Windows icon file `ico` as the icon of the main window "." (and of
// no other window). Throws magick::MagickError when the file is missing or not a usable icon.
void set_window_icon(tk::Interp& interp, const std::filesystem::path& ico);

}  // namespace ui
