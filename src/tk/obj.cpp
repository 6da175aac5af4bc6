/*
 * Holds one counted reference per handle on a Tcl value and converts between C++ types and Tcl's.
 * Every constructor but the move goes through hold, so a handle's pointer is null only after it
 * was moved from. The readers accept that null: str gives an empty text, the typed ones throw.
 */
#include "tk/obj.h"

#include <climits>
#include <utility>

#include "tk/error.h"

namespace tk {

namespace {

// New Tcl values start with a count of zero, so the increment here makes the handle an owner; ~Obj
// gives back exactly this one reference.
Tcl_Obj* hold(Tcl_Obj* value) {
  if (value == nullptr) value = Tcl_NewObj();
  Tcl_IncrRefCount(value);
  return value;
}

}  // namespace

Obj::Obj() : value_(hold(Tcl_NewObj())) {}

Obj::Obj(std::string_view text)
    : value_(hold(Tcl_NewStringObj(text.data(), static_cast<int>(text.size())))) {}

Obj::Obj(int value) : value_(hold(Tcl_NewIntObj(value))) {}
Obj::Obj(long value) : value_(hold(Tcl_NewWideIntObj(value))) {}
Obj::Obj(long long value) : value_(hold(Tcl_NewWideIntObj(value))) {}
Obj::Obj(double value) : value_(hold(Tcl_NewDoubleObj(value))) {}
Obj::Obj(Tcl_Obj* value) : value_(hold(value)) {}
// Copying a moved-from handle yields a fresh empty string, since hold replaces null.
Obj::Obj(const Obj& other) : value_(hold(other.value_)) {}
Obj::Obj(Obj&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}

// The parameter is already a copy or a moved value, so swapping is enough: its destructor releases
// the old value, and self-assignment works.
Obj& Obj::operator=(Obj other) noexcept {
  std::swap(value_, other.value_);
  return *this;
}

Obj::~Obj() {
  if (value_ != nullptr) Tcl_DecrRefCount(value_);
}

Obj Obj::list(const std::vector<Obj>& elements) {
  Tcl_Obj* result = Tcl_NewListObj(0, nullptr);
  for (const Obj& element : elements) {
    Tcl_ListObjAppendElement(nullptr, result, element.get());
  }
  // The list has no owner until this handle takes it; it has its own reference to each element by
  // then.
  return Obj(result);
}

Obj Obj::list(std::initializer_list<Obj> elements) { return list(std::vector<Obj>(elements)); }

std::string Obj::str() const {
  if (value_ == nullptr) return {};
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(value_, &length);
  return std::string(bytes, static_cast<std::size_t>(length));
}

long long Obj::as_int() const {
  Tcl_WideInt result = 0;
  // With a null interpreter Tcl leaves no message behind in its result; the text comes from the
  // exception instead.
  if (value_ == nullptr || Tcl_GetWideIntFromObj(nullptr, value_, &result) != TCL_OK) {
    throw Error("expected integer but got \"" + str() + "\"");
  }
  return result;
}

double Obj::as_double() const {
  double result = 0;
  if (value_ == nullptr || Tcl_GetDoubleFromObj(nullptr, value_, &result) != TCL_OK) {
    throw Error("expected floating-point number but got \"" + str() + "\"");
  }
  return result;
}

bool Obj::as_bool() const {
  int result = 0;
  if (value_ == nullptr || Tcl_GetBooleanFromObj(nullptr, value_, &result) != TCL_OK) {
    throw Error("expected boolean value but got \"" + str() + "\"");
  }
  return result != 0;
}

std::vector<Obj> Obj::elements() const {
  int count = 0;
  Tcl_Obj** items = nullptr;
  if (value_ == nullptr || Tcl_ListObjGetElements(nullptr, value_, &count, &items) != TCL_OK) {
    throw Error("expected a list but got \"" + str() + "\"");
  }
  std::vector<Obj> result;
  result.reserve(static_cast<std::size_t>(count));
  // The array belongs to the list value, so each element gets its own reference and the vector may
  // outlive the list.
  for (int i = 0; i < count; ++i) result.emplace_back(items[i]);
  return result;
}

}  // namespace tk
