#include "app/modifiers/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace ferrowyn {

namespace {

// Long texts are cut in messages so that a pasted novel does not become one.
std::string shown(std::string_view text) {
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, kShown)) + "...'";
}

}  // namespace

InvalidNumber::InvalidNumber(const std::string& text)
    : std::runtime_error("invalid number: " + shown(text)) {}

NumberOutOfRange::NumberOutOfRange(const std::string& message) : std::out_of_range(message) {}

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::int64_t read_int(std::string_view text) {
  if (!is_digits(text)) throw InvalidNumber(std::string(text));
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    throw NumberOutOfRange("number too large: " + shown(text));
  }
  if (error != std::errc() || end != text.data() + text.size()) {
    throw InvalidNumber(std::string(text));
  }
  return value;
}

std::optional<std::int64_t> read_int_if_any(std::string_view text) {
  if (!is_digits(text)) return std::nullopt;
  return read_int(text);
}

std::int64_t round_half_even(double value) {
  // 2^63 is exactly representable; every double below it in magnitude fits after rounding.
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(value)) throw NumberOutOfRange("number out of range: not finite");
  // The default rounding mode (to nearest) sends exact halves to the even neighbour.
  const double rounded = std::nearbyint(value);
  if (rounded >= kLimit || rounded < -kLimit) {
    throw NumberOutOfRange("number out of range: " + std::to_string(value));
  }
  return static_cast<std::int64_t>(rounded);
}

}  // namespace ferrowyn
