#pragma once
// RAII handle for Tcl values.

#include <tcl.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// One Tcl value with a counted reference. Copying shares the value, moving empties the source.
class Obj {
 public:
  // The empty string.
  Obj();
  // Text, handed to Tcl as UTF-8 bytes exactly as given (no substitution ever happens).
  Obj(std::string_view text);  // NOLINT(google-explicit-constructor)
  Obj(const std::string& text) : Obj(std::string_view(text)) {}  // NOLINT
  Obj(const char* text) : Obj(std::string_view(text)) {}         // NOLINT
  // Whole numbers and reals become Tcl numbers.
  Obj(int value);                                              // NOLINT
  Obj(long value);                                             // NOLINT
  Obj(long long value);                                        // NOLINT
  Obj(unsigned value) : Obj(static_cast<long long>(value)) {}  // NOLINT
  Obj(double value);                                           // NOLINT
  // Takes a new reference to an existing value (may be null: the empty string).
  explicit Obj(Tcl_Obj* value);
  Obj(const Obj& other);
  Obj(Obj&& other) noexcept;
  Obj& operator=(Obj other) noexcept;
  ~Obj();

  // A Tcl list of the given elements.
  static Obj list(const std::vector<Obj>& elements);
  static Obj list(std::initializer_list<Obj> elements);

  // The value's string form.
  std::string str() const;
  // The value as an integer, real, boolean or list; throws tk::Error when it is not one.
  long long as_int() const;
  double as_double() const;
  bool as_bool() const;
  std::vector<Obj> elements() const;

  // The raw value; the handle keeps its reference.
  Tcl_Obj* get() const { return value_; }

 private:
  Tcl_Obj* value_;
};

}  // namespace tk
