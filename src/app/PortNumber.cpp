/*
 * Reads decimal port text, giving no value for empty text, any non-digit, or a value above 65535.
 */
#include "app/PortNumber.h"

std::optional<std::int32_t> portNumber(std::string_view text) {
  constexpr std::int32_t kHighestPort = 65535;
  if (text.empty()) {
    return std::nullopt;
  }
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
    // This check runs after each digit, so the value stays small and `value * 10` never overflows.
    if (value > kHighestPort) {
      return std::nullopt;
    }
  }
  return value;
}
