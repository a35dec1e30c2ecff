#pragma once
// ANSI-BBS terminals and ANSI.SYS home the cursor on ESC [ 2 J, the terminals of the xterm
// family do not: on the caller's line each ESC [ 2 J is followed by ESC [ H, so every screen
// starts at the top. Nothing else in the stream changes. A clear split across blocks is still
// found; no byte is held back.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/cpu_features.h"

// Where the first whole ESC [ 2 J in `bytes` starts, or npos; on `path`, which the processor
// must have (Avx2 goes the Baseline way).
std::size_t FindAnsiClear(std::string_view bytes, VectorPath path);

class ClearHomeFilter {
 public:
  static constexpr std::string_view kHome = "\x1b[H";

  // Hands `bytes` on to `append` as runs: the bytes up to and including each clear, the cursor
  // home after it, and the rest.
  template <typename Append>
  void Pass(std::string_view bytes, Append&& append) {
    for (std::size_t end; (end = ClearEnd(bytes)) != std::string_view::npos;
         bytes.remove_prefix(end)) {
      append(bytes.substr(0, end));
      append(kHome);
    }
    if (!bytes.empty()) append(bytes);
  }

  // Appends `bytes` to `out`, each clear followed by the cursor home.
  void Pass(std::string_view bytes, std::string& out) {
    Pass(bytes, [&out](std::string_view run) { out.append(run); });
  }

 private:
  // Where the first clear that ends in `bytes` ends (just past its J), or npos.
  std::size_t ClearEnd(std::string_view bytes);

  uint8_t matched_ = 0;  // how many bytes of ESC [ 2 J the stream ended with
};
