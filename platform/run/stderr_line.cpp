#include "platform/run/stderr_line.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>

void WriteStderrLine(std::string_view text) {
  // Gathered from its parts rather than copied, so that a report of a failed allocation needs
  // none of its own.
  static constexpr std::string_view kPrefix = "tvote: ";
  static constexpr std::string_view kLineEnd = "\n";
  std::array<iovec, 3> parts = {iovec{const_cast<char*>(kPrefix.data()), kPrefix.size()},
                                iovec{const_cast<char*>(text.data()), text.size()},
                                iovec{const_cast<char*>(kLineEnd.data()), kLineEnd.size()}};
  std::size_t first = 0;
  while (first < parts.size()) {
    ssize_t written =
        writev(STDERR_FILENO, parts.data() + first, static_cast<int>(parts.size() - first));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    // A part write: skip what went out and go on with the rest.
    auto left = static_cast<std::size_t>(written);
    while (first < parts.size() && left >= parts[first].iov_len) {
      left -= parts[first].iov_len;
      ++first;
    }
    if (first < parts.size()) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
}
