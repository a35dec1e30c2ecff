#include "platform/line/clear_home.h"

#include "util/control_codes.h"

namespace {

constexpr std::string_view kHome = "\x1b[H";

}  // namespace

void ClearHomeFilter::Pass(std::string_view bytes, std::string& out) {
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Outside a clear only an ESC can start one: the bytes up to it are passed over at once.
    if (matched_ == 0) {
      i = bytes.find(kAnsiClear[0], i);
      if (i == std::string_view::npos) break;
    }
    if (bytes[i] == kAnsiClear[matched_]) {
      ++matched_;
    } else {
      // Only the ESC that starts the clear can begin it again.
      matched_ = bytes[i] == kAnsiClear[0] ? 1 : 0;
    }
    if (matched_ == kAnsiClear.size()) {
      out.append(bytes.substr(runStart, i + 1 - runStart));
      out.append(kHome);
      runStart = i + 1;
      matched_ = 0;
    }
    ++i;
  }
  out.append(bytes.substr(runStart));
}
