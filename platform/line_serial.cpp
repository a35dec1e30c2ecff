// The caller's line on a serial device: raw 8N1 at the speed the BBS set, DCD as carrier.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix_fossil.h"

namespace {

class SerialLine : public LineDevice {
 public:
  explicit SerialLine(int fd) : fd_(fd) {
    int bits = 0;
    // A pty has no modem lines: it is up until it fails, like a socket.
    modemLines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
  }
  ~SerialLine() override { close(fd_); }
  int InputFd() const override { return fd_; }
  int OutputFd() const override { return fd_; }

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
};

// Raw 8N1; the speed stays as the BBS set it.
bool SetRaw8N1(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

std::unique_ptr<LineDevice> OpenSerialLine(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!SetRaw8N1(fd)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<SerialLine>(fd);
}
