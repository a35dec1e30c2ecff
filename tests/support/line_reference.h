#pragma once
// The frozen oracle of the caller's line codings: what the line sends for the door's bytes,
// defined one byte at a time. The run-based codings of platform/line are held to it.

#include <string>
#include <string_view>

namespace line_reference {

struct Coding {
  const char* name;
  bool clearHome;  // ESC [ H after each ESC [ 2 J of the door's stream
  bool utf8;       // each byte from 0x80 up as its glyph's UTF-8
  bool telnet;     // each 0xFF that goes out doubled
};

// A character's UTF-8.
std::string Utf8(char32_t c);
// The line's bytes for the door's `door`.
std::string ByteAtATime(std::string_view door, const Coding& coding);

}  // namespace line_reference
