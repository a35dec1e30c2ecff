#include "platform/line/clear_home.h"

#include <algorithm>

#include "util/control_codes.h"

std::size_t ClearHomeFilter::ClearEnd(std::string_view bytes) {
  std::size_t i = 0;
  if (matched_ > 0) {
    // The block before ended inside what may be a clear.
    const std::string_view rest = kAnsiClear.substr(matched_);
    const std::size_t have = std::min(rest.size(), bytes.size());
    const bool same = bytes.substr(0, have) == rest.substr(0, have);
    matched_ = same && have < rest.size() ? static_cast<uint8_t>(matched_ + have) : 0;
    if (same) return have == rest.size() ? have : std::string_view::npos;
  }
  // Only an ESC can start a clear: the bytes between two are passed over by memchr.
  while ((i = bytes.find(kEsc, i)) != std::string_view::npos) {
    const std::string_view from = bytes.substr(i, kAnsiClear.size());
    if (from == kAnsiClear) return i + from.size();
    if (from.size() < kAnsiClear.size() && kAnsiClear.starts_with(from)) {
      matched_ = static_cast<uint8_t>(from.size());  // the block ends inside what may be a clear
      return std::string_view::npos;
    }
    ++i;
  }
  return std::string_view::npos;
}
