#pragma once
// PC text colours as data: the attribute byte's bits, and the ANSI colour number of each PC
// colour. ANSI counts its colours red, green, blue; the PC counts blue, green, red; so the one
// table that swaps red and blue turns either into the other.

#include <array>
#include <cstdint>

constexpr uint8_t kGreyOnBlack = 0x07;  // the attribute of a cleared screen
constexpr uint8_t kBrightBit = 0x08;    // foreground colours 8 to 15
constexpr uint8_t kBlinkBit = 0x80;

constexpr std::array<uint8_t, 8> kAnsiColourOfPc{0, 4, 2, 6, 1, 5, 3, 7};

constexpr bool SwapsBothWays(const std::array<uint8_t, 8>& table) {
  for (uint8_t colour = 0; colour < table.size(); ++colour) {
    if (table[table[colour]] != colour) return false;
  }
  return true;
}
static_assert(SwapsBothWays(kAnsiColourOfPc), "the colour table must be its own inverse");

// PC colour 0 to 7 (higher bits ignored) to the ANSI colour digit, and back.
constexpr uint8_t AnsiColourOfPc(int pc) { return kAnsiColourOfPc[pc & 7]; }
constexpr uint8_t PcColourOfAnsi(int ansi) { return kAnsiColourOfPc[ansi & 7]; }
