#pragma once
// Reading the panels' digit-only fields as numbers, and the rounding the panels share.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ferrowyn {

// A field's text holds no number (with digit-only fields: the field is empty). Copyable.
class InvalidNumber : public std::runtime_error {
 public:
  explicit InvalidNumber(const std::string& text);
};

// A number that does not fit the program's 64-bit integers: too many digits in a field, or a
// computed size beyond that range. Copyable.
class NumberOutOfRange : public std::out_of_range {
 public:
  explicit NumberOutOfRange(const std::string& message);
};

// Whether `text` is non-empty and made of the ASCII digits 0 to 9 only: the key validation of
// every numeric field.
bool is_digits(std::string_view text);

// Reads `text` as a decimal integer, leading zeros allowed ("007" is 7). Throws InvalidNumber
// when it is not all digits (the empty text included) and NumberOutOfRange when it is too long
// for std::int64_t.
std::int64_t read_int(std::string_view text);

// As read_int, but a text without a number (an emptied field) gives nothing instead of an
// error; a number that is too long still throws NumberOutOfRange.
std::optional<std::int64_t> read_int_if_any(std::string_view text);

// `value` to the nearest integer, a value exactly halfway going to the even one (562.5 -> 562,
// 100.5 -> 100, 7.5 -> 8). Throws NumberOutOfRange for a value that is not finite or lies
// outside std::int64_t.
std::int64_t round_half_even(double value);

}  // namespace ferrowyn
