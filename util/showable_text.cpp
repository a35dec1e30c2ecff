/*
 * Masks control bytes in a copy, leaving the length of the text unchanged.
 */
#include "util/showable_text.h"

namespace {

constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kDel = 127;
constexpr char kShownInstead = '?';

}  // namespace

std::string ShowableText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // As a signed char, bytes 128 to 255 would be negative and turn into '?'.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < kFirstPrintable || byte == kDel) c = kShownInstead;
  }
  return shown;
}
