/*
 * Builds the prefixed line first and writes it straight to the descriptor, carrying on after
 * partial writes and interruptions and giving up on any other error.
 */
#include "platform/stderr_line.h"

#include <unistd.h>

#include <cerrno>
#include <string>

void WriteStderrLine(std::string_view text) {
  std::string line = "tvote: ";
  line += text;
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}
