// Ferrowyn: applies one set of modifications to every image of a folder.

#include <exception>
#include <iostream>

#include "app/image_editor.h"
#include "app/resource_path.h"
#include "magick/library.h"
#include "tk/interp.h"
#include "ui/theme.h"
#include "ui/window.h"

int main() {
  int status = 0;
  try {
    // Images are only ever read under the program's own coder policy.
    magick::require_policy();
    tk::Interp interp("ferrowyn");
    ui::Theme theme(interp);
    tk::Root root(interp);
    ui::maximize(interp);
    ui::set_window_icon(interp, ferrowyn::resource_path("appicon_icon.ico"));
    ferrowyn::ImageEditor app(root);
    interp.main_loop();
  } catch (const std::exception& e) {
    std::cerr << "ferrowyn: " << e.what() << '\n';
    status = 1;
  }
  magick::shutdown();
  return status;
}
