#pragma once
// ANSI-BBS terminals and ANSI.SYS home the cursor on ESC [ 2 J, the terminals of the xterm
// family do not: on the caller's line each ESC [ 2 J is followed by ESC [ H, so every screen
// starts at the top. Nothing else in the stream changes. A clear split across blocks is still
// found; no byte is held back.

#include <cstdint>
#include <string>
#include <string_view>

class ClearHomeFilter {
 public:
  // Appends `bytes` to `out`, each clear followed by the cursor home.
  void Pass(std::string_view bytes, std::string& out);

 private:
  uint8_t matched_ = 0;  // how many bytes of ESC [ 2 J the stream ended with
};
