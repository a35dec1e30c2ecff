// The caller's line on a serial device: raw 8N1 at the speed the BBS set, DCD as carrier, and
// the device's settings put back when the run ends.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line/line_terminal.h"
#include "platform/line/line_device.h"

namespace {

class SerialLine : public LineDevice {
 public:
  explicit SerialLine(int fd) : fd_(fd) {
    int bits = 0;
    // A pty has no modem lines: it is up until it fails, like a socket.
    modemLines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
  }
  ~SerialLine() override {
    terminal_.Restore();
    close(fd_);
  }
  int InputFd() const override { return fd_; }
  int OutputFd() const override { return fd_; }
  // 0, or the errno that kept the device from being set raw.
  int TakeTerminal() { return terminal_.Take(fd_, true); }

  bool CarrierDetect() override {
    if (!modemLines_) return true;
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return false;
    return (bits & TIOCM_CAR) != 0;
  }

  void SetHardwareFlowControl() override {
    if (!modemLines_) return;
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) return;
    tio.c_cflag |= CRTSCTS;
    tcsetattr(fd_, TCSANOW, &tio);
  }

 private:
  int fd_;
  bool modemLines_ = false;
  RawTerminal terminal_;
};

}  // namespace

LineOpening OpenSerialLine(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LineOpening::Failed(std::strerror(errno));
  auto line = std::make_unique<SerialLine>(fd);
  if (int err = line->TakeTerminal(); err != 0) {
    return LineOpening::Failed(err == ENOTTY ? "not a serial device or terminal"
                                             : std::strerror(err));
  }
  return LineOpening::Opened(std::move(line));
}
