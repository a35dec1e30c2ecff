#include "platform/line/clear_home.h"

#include <algorithm>

#include "util/control_codes.h"

std::size_t ClearHomeFilter::ClearEnd(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Outside a clear only an ESC can start one: the bytes up to it are passed over at once.
    if (matched_ == 0) {
      i = bytes.find(kEsc, i);
      if (i == std::string_view::npos) return i;
    }
    const std::string_view rest = kAnsiClear.substr(matched_);
    const std::size_t have = std::min(rest.size(), bytes.size() - i);
    std::size_t same = 0;
    while (same < have && bytes[i + same] == rest[same]) ++same;
    if (same == rest.size()) {
      matched_ = 0;
      return i + same;
    }
    if (same == have) {
      matched_ += static_cast<uint8_t>(same);  // the block ends inside what may be a clear
      return std::string_view::npos;
    }
    // Not a clear: the byte that differs is looked at again, as it may be the ESC of one.
    i += same;
    matched_ = 0;
  }
  return std::string_view::npos;
}
