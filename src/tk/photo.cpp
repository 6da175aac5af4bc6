/*
 * Creates a named Tk image through script commands but fills it through Tk's C interface, which
 * takes the pixel block directly instead of as command words. The name links the two: put_rgba
 * looks the image up by it on each call. The interpreter is held by reference and must outlive the
 * object.
 */
#include "tk/photo.h"

#include <tk.h>

#include <limits>

namespace tk {

Photo::Photo(Interp& interp) : interp_(interp) {
  name_ =
      interp_.call({"image", "create", "photo", interp_.unique_name("::ferrowyn::photo")}).str();
}

Photo::~Photo() {
  try {
    interp_.call({"image", "delete", name_});
  } catch (...) {
    // Already gone with the interpreter's windows.
  }
}

void Photo::put_rgba(std::int64_t width, std::int64_t height, const unsigned char* pixels) {
  // Keeps the row pitch of width * 4 within int: 536870911 * 4 = 2147483644. Both sides are
  // checked before the product, which therefore cannot overflow 64 bits.
  constexpr std::int64_t kMax = std::numeric_limits<int>::max() / 4;
  if (width < 0 || height < 0 || width > kMax || height > kMax || width * height > kMax) {
    throw Error("photo size out of range");
  }
  Tk_PhotoHandle handle = Tk_FindPhoto(interp_.raw(), name_.c_str());
  if (handle == nullptr) throw Error("photo \"" + name_ + "\" does not exist");
  Tk_PhotoImageBlock block{};
  block.pixelPtr = const_cast<unsigned char*>(pixels);
  block.width = static_cast<int>(width);
  block.height = static_cast<int>(height);
  block.pitch = static_cast<int>(width) * 4;
  block.pixelSize = 4;
  block.offset[0] = 0;
  block.offset[1] = 1;
  block.offset[2] = 2;
  block.offset[3] = 3;
  // Clears the old picture first; the SET rule below then stores the new pixels, alpha included,
  // instead of blending them over what was there.
  Tk_PhotoBlank(handle);
  if (Tk_PhotoSetSize(interp_.raw(), handle, block.width, block.height) != TCL_OK ||
      Tk_PhotoPutBlock(interp_.raw(), handle, &block, 0, 0, block.width, block.height,
                       TK_PHOTO_COMPOSITE_SET) != TCL_OK) {
    throw Error(Obj(Tcl_GetObjResult(interp_.raw())).str());
  }
}

long long Photo::width() { return interp_.call({"image", "width", name_}).as_int(); }

long long Photo::height() { return interp_.call({"image", "height", name_}).as_int(); }

}  // namespace tk
