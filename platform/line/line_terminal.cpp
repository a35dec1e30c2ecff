#include "platform/line/line_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/run/terminal_signals.h"

namespace {

// A door started in the background of its terminal's session would be stopped by SIGTTOU at
// the change; the BBS owns the terminal, so the door changes it regardless.
int SetAttributes(int fd, const termios& tio) {
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  int result = tcsetattr(fd, TCSANOW, &tio) == 0 ? 0 : errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return result;
}

void MakeRaw(termios& tio, bool serialDevice) {
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~(CSIZE | PARENB);
  tio.c_cflag |= CS8 | CREAD;
  // An inherited terminal keeps its modem control: a tty that hangs up on carrier loss still
  // does, and the door reads that as the end of the line.
  if (serialDevice) {
    tio.c_cflag &= ~CSTOPB;
    tio.c_cflag |= CLOCAL;
  }
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
}

}  // namespace

int RawTerminal::Take(int fd, bool serialDevice) {
  Restore();
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return errno;
  termios raw = tio;
  MakeRaw(raw, serialDevice);
  if (int err = SetAttributes(fd, raw); err != 0) return err;
  fd_ = fd;
  saved_ = tio;
  signalHandle_ = KeepTerminalForSignals(fd, tio, raw);
  const char* name = ttyname(fd);
  path_ = name != nullptr ? name : "";
  return 0;
}

void RawTerminal::Restore() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  ReleaseTerminalForSignals(signalHandle_);
  signalHandle_ = 0;
  if (SetAttributes(fd, saved_) == 0 || path_.empty()) return;
  // A descriptor of a terminal that hung up refuses every change; a fresh one of the same
  // device does not, and the settings belong to the device.
  int fresh = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fresh < 0) return;
  SetAttributes(fresh, saved_);
  close(fresh);
}

bool SameTerminal(int a, int b) {
  struct stat sa{};
  struct stat sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}
