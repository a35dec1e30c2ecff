#pragma once
// The characters of code page 437 as Unicode, every byte a glyph (0 to 31 and 127 included), as
// the PC text screen shows them.

#include <cstdint>
#include <string>

char32_t Cp437Glyph(uint8_t ch);
// The glyph of one byte as UTF-8.
std::string Cp437GlyphUtf8(uint8_t ch);
