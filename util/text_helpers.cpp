#include "util/text_helpers.h"

#include <cstddef>
#include <limits>

namespace {

constexpr uint32_t kLargestMagnitude = std::numeric_limits<int32_t>::max();

// The result of one standard number reading: the value, or the 1-based position of the first
// character not accepted (0 when the text was read completely).
struct NumberReading {
  int32_t value = 0;
  std::size_t errorPos = 0;
};

NumberReading ErrorAt(std::size_t index) { return NumberReading{0, index + 1}; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

NumberReading ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return ErrorAt(i);
  // The lowest number is one further from zero than the highest, so its magnitude is allowed.
  uint32_t limit = kLargestMagnitude + (negative ? 1u : 0u);
  uint32_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (hex) {
      int digit = HexDigitValue(text[i]);
      if (digit < 0 || magnitude > 0x0FFFFFFFu) return ErrorAt(i);
      magnitude = magnitude * 16 + static_cast<uint32_t>(digit);
    } else {
      char c = text[i];
      if (c < '0' || c > '9') return ErrorAt(i);
      uint32_t digit = static_cast<uint32_t>(c - '0');
      if (magnitude > (limit - digit) / 10) return ErrorAt(i);
      magnitude = magnitude * 10 + digit;
    }
  }
  // Unsigned negation keeps the 32-bit pattern, as the hexadecimal form requires.
  uint32_t pattern = negative ? 0u - magnitude : magnitude;
  return NumberReading{static_cast<int32_t>(pattern), 0};
}

}  // namespace

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

int32_t ParseNumber(std::string_view text) {
  NumberReading whole = ReadNumber(text);
  if (whole.errorPos == 0) return whole.value;
  NumberReading prefix = ReadNumber(text.substr(0, whole.errorPos - 1));
  return prefix.errorPos == 0 ? prefix.value : 0;
}

std::string NumberText(int32_t n) { return std::to_string(n); }
