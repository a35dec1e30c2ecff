#pragma once
// Screens of the kinds BBSes show, generated from a seed: the same seed gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class ScreenContent : uint8_t {
  Plain,      // ASCII lines of 30 to 79 characters
  ShadeArt,   // code page 437 shade and box characters, mostly bytes 0x80 and up
  AnsiArt,    // an SGR colour every 2 to 8 glyphs, ESC [ n C cursor moves
  EveryByte,  // every byte 0x00 to 0xFF, with runs of 0xFF
  Clears,     // plain lines with an ESC [ 2 J every 2 KiB
};

inline constexpr ScreenContent kScreenContents[] = {
    ScreenContent::Plain, ScreenContent::ShadeArt, ScreenContent::AnsiArt, ScreenContent::EveryByte,
    ScreenContent::Clears};

std::string_view ScreenContentName(ScreenContent content);
// `size` bytes of the content.
std::string ScreenSample(ScreenContent content, std::size_t size, uint32_t seed = 1);
