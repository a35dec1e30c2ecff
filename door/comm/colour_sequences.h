#pragma once
// SetColour's ANSI sequence of every colour, worked out at build time: screens put one at
// nearly every colour code, so the lookup is inlined where it is used.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/pc_colours.h"

namespace colour_sequences {

// SetColour's sequence of every colour, worked out once: (blink, bright, foreground, background)
// picks it, the foreground's and background's higher bits ignored as the colour map ignores them.
struct ColourBytes {
  // With colours in range the longest sequence has 12; the rest lets it be copied 16 at once.
  std::array<char, 16> bytes{};
  uint8_t size = 0;
};

constexpr std::size_t ColourIndex(uint8_t back, uint8_t fore, uint8_t blink) {
  return static_cast<std::size_t>((blink == 1 ? 128 : 0) | (fore > 7 ? 64 : 0) | (fore & 7) << 3 |
                                  (back & 7));
}

constexpr ColourBytes BuildColour(int blinking, int bright, int fore, int back) {
  ColourBytes c;
  const auto put = [&c](char ch) { c.bytes[c.size++] = ch; };
  const auto digit = [](int n) { return static_cast<char>('0' + n); };
  put('\x1b');
  put('[');
  if (blinking != 0) {
    put(digit(bright));
    put(';');
    put('5');
  } else {
    put('0');
    put(';');
    put(digit(bright));
  }
  for (const char ch : {';', '3', digit(AnsiColourOfPc(fore)), ';', '4', digit(AnsiColourOfPc(back)), 'm'}) {
    put(ch);
  }
  return c;
}

inline constexpr auto kColourSequences = [] {
  std::array<ColourBytes, 256> table{};
  for (int blinking = 0; blinking < 2; ++blinking) {
    for (int fore = 0; fore < 16; ++fore) {
      for (int back = 0; back < 8; ++back) {
        table[ColourIndex(static_cast<uint8_t>(back), static_cast<uint8_t>(fore),
                          static_cast<uint8_t>(blinking))] =
            BuildColour(blinking, fore > 7 ? 1 : 0, fore & 7, back);
      }
    }
  }
  return table;
}();

}  // namespace colour_sequences

// The colour's sequence as it is kept: 16 bytes that can be read whole.
inline const colour_sequences::ColourBytes& ColourBytesOf(uint8_t back, uint8_t fore, uint8_t blink) {
  return colour_sequences::kColourSequences[colour_sequences::ColourIndex(back, fore, blink)];
}

// The ANSI sequence SetColour sends for the colour.
inline std::string_view ColourSequence(uint8_t back, uint8_t fore, uint8_t blink) {
  const colour_sequences::ColourBytes& c = ColourBytesOf(back, fore, blink);
  return {c.bytes.data(), c.size};
}
