#include "platform/line/clear_home.h"

#include "util/control_codes.h"

namespace {

constexpr std::string_view kHome = "\x1b[H";

}  // namespace

void ClearHomeFilter::Pass(std::string_view bytes, std::string& out) {
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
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
  }
  out.append(bytes.substr(runStart));
}
