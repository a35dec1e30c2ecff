#include "platform/run/handed_over.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

bool OpenNow(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

bool HandedOver::WasOpen(int fd) const {
  if (fd < 0) return false;
  return fd < kNoted ? open_.test(static_cast<std::size_t>(fd)) : OpenNow(fd);
}

HandedOver NoteHandedOver() {
  HandedOver noted;
  for (int fd = 0; fd < HandedOver::kNoted; ++fd) {
    if (OpenNow(fd)) noted.open_.set(static_cast<std::size_t>(fd));
  }
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (noted.WasOpen(fd)) continue;
    // open takes the lowest free number, which is fd itself: the ones below it are open.
    int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  return noted;
}
