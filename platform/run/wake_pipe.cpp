/*
 * Keeps a process-wide non-blocking pipe, so that a write to a full pipe or a read from an empty
 * one returns instead of stalling.
 */
#include "platform/run/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

int wakePipe[2] = {-1, -1};

}  // namespace

void OpenWakePipe() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
}

void WakeTheWait() {
  // The code a signal interrupted may be about to read errno.
  int savedErrno = errno;
  if (wakePipe[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
  }
  errno = savedErrno;
}

int WakeDescriptor() { return wakePipe[0]; }

void EmptyWakePipe() {
  char buffer[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}
