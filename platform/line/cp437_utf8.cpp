#include "platform/line/cp437_utf8.h"

#include <array>
#include <utility>

#include "platform/console/cp437_glyphs.h"
#include "util/code_scanner.h"

namespace {

constexpr int kFirstGraphic = 0x80;  // below this, bytes are ASCII and pass unchanged

constexpr auto kGraphics = [] {
  ByteClasses<bool>::Table table{};
  for (int b = kFirstGraphic; b <= 0xFF; ++b) table[b] = true;
  return ByteClasses<bool>(table);
}();

// Code page 437 byte of a Unicode character above ASCII, or 0 when it has none.
uint8_t Cp437ByteOf(char32_t code) {
  static const auto kTable = [] {
    std::array<std::pair<char32_t, uint8_t>, 128> table{};
    for (int b = kFirstGraphic; b <= 0xFF; ++b) {
      table[b - kFirstGraphic] = {Cp437Glyph(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
    }
    return table;
  }();
  for (const auto& [glyph, byte] : kTable) {
    if (glyph == code) return byte;
  }
  return 0;
}

}  // namespace

void AppendCp437AsUtf8(std::string_view cp437, std::string& out) {
  ScanCodes(
      kGraphics, cp437, [&out](std::string_view ascii) { out.append(ascii); },
      [&out](bool, std::string_view from) {
        out += Cp437GlyphUtf8(static_cast<uint8_t>(from.front()));
        return from.substr(1);
      });
}

void Utf8ToCp437::Decode(std::string_view utf8, std::string& out) {
  for (char c : utf8) {
    auto byte = static_cast<uint8_t>(c);
    if (pending_ > 0 && (byte & 0xC0) == 0x80) {
      code_ = code_ << 6 | (byte & 0x3F);
      if (--pending_ == 0) {
        if (uint8_t cp437 = Cp437ByteOf(code_); cp437 != 0) out += static_cast<char>(cp437);
      }
      continue;
    }
    pending_ = 0;  // a character cut short is dropped
    if (byte < 0x80) {
      out += c;
    } else if ((byte & 0xE0) == 0xC0) {
      code_ = byte & 0x1F;
      pending_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      code_ = byte & 0x0F;
      pending_ = 2;
    } else if ((byte & 0xF8) == 0xF0) {
      code_ = byte & 0x07;
      pending_ = 3;
    }
  }
}
