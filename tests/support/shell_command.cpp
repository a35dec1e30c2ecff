/*
 * Gathers a shell command's output through a pipe, dropping its exit status.
 */
#include "support/shell_command.h"

#include <cstdio>

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // Waits for the shell, leaving no zombie.
  pclose(pipe);
  return out;
}
