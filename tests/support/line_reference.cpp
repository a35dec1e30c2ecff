/*
 * Codes the door's bytes for the line one at a time: glyph coding first, then the doubling of
 * 0xFF. The home sequence added after a clear takes the same path.
 */
#include "support/line_reference.h"

#include <cstdint>

#include "platform/console/cp437_glyphs.h"

namespace line_reference {

// Covers characters up to U+FFFF: U+2588 gives E2 96 88.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string ByteAtATime(std::string_view door, const Coding& coding) {
  std::string out;
  auto emit = [&](char c) {
    const auto byte = static_cast<uint8_t>(c);
    const std::string coded =
        coding.utf8 && byte >= 0x80 ? Utf8(Cp437Glyph(byte)) : std::string(1, c);
    for (char x : coded) {
      out += x;
      // UTF-8 has no 0xFF byte, so nothing doubles when both codings are on.
      if (coding.telnet && x == '\xFF') out += x;
    }
  };
  for (std::size_t i = 0; i < door.size(); ++i) {
    emit(door[i]);
    // Looks back in the door's bytes, not in the coded output; i >= 3 keeps the start from
    // wrapping below zero.
    if (coding.clearHome && i >= 3 && door.substr(i - 3, 4) == "\x1b[2J") {
      for (char h : std::string_view("\x1b[H")) emit(h);
    }
  }
  return out;
}

}  // namespace line_reference
