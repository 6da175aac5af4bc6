#pragma once
// Opening addresses with the desktop's default application.

#include <string_view>

namespace ui {

// Asks the desktop to open `address` (a web address in the default browser, a "mailto:"
// address in the default mail client) through `xdg-open`, started without a shell with the
// address as its one argument. `new_window` asks for a new browser window where the desktop
// can tell; xdg-open has no such request, so it opens the address the same way. The result is
// not reported: a desktop without a browser or mail client simply opens nothing.
void open_address(std::string_view address, bool new_window = false);

}  // namespace ui
