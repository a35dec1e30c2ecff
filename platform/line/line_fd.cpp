// The caller's line on inherited descriptors: fd:N (both directions on N) and stdio.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/line/line_terminal.h"
#include "platform/line/line_device.h"

namespace {

// Non-blocking while the door runs, and raw where it is a terminal; the flags and the
// terminal's settings are put back for the BBS afterwards.
class FdLine : public LineDevice {
 public:
  FdLine(int in, int out, bool stdio) : in_(in), out_(out), stdio_(stdio) {
    inFlags_ = SetNonBlocking(in_);
    if (out_ != in_) outFlags_ = SetNonBlocking(out_);
    if (isatty(in_) != 0) inTerminal_.Take(in_, false);
    if (out_ != in_ && isatty(out_) != 0 && !SameTerminal(in_, out_)) outTerminal_.Take(out_, false);
  }
  ~FdLine() override {
    outTerminal_.Restore();
    inTerminal_.Restore();
    fcntl(in_, F_SETFL, inFlags_);
    if (out_ != in_) fcntl(out_, F_SETFL, outFlags_);
  }
  int InputFd() const override { return in_; }
  int OutputFd() const override { return out_; }
  bool OnStdio() const override { return stdio_; }

 private:
  static int SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return flags;
  }

  int in_;
  int out_;
  bool stdio_;
  int inFlags_ = 0;
  int outFlags_ = 0;
  RawTerminal inTerminal_;
  RawTerminal outTerminal_;
};

// Open at start and still open: a descriptor the program made since is never the caller's.
bool HandedOverOpen(int fd, const HandedOver& handedOver) {
  return handedOver.WasOpen(fd) && fcntl(fd, F_GETFL) != -1;
}

}  // namespace

LineOpening OpenFdLine(std::string_view number, const HandedOver& handedOver) {
  int fd = -1;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
  if (error != std::errc() || end != number.data() + number.size() || fd < 0) {
    return LineOpening::Failed("not a descriptor number (fd:N, such as fd:3)");
  }
  return OpenDescriptorLine(fd, handedOver);
}

LineOpening OpenDescriptorLine(int fd, const HandedOver& handedOver) {
  if (!HandedOverOpen(fd, handedOver)) {
    return LineOpening::Failed("descriptor " + std::to_string(fd) + " is not open");
  }
  return LineOpening::Opened(std::make_unique<FdLine>(fd, fd, false));
}

LineOpening OpenStdioLine(const HandedOver& handedOver) {
  if (!HandedOverOpen(STDIN_FILENO, handedOver)) {
    return LineOpening::Failed("standard input is not open");
  }
  if (!HandedOverOpen(STDOUT_FILENO, handedOver)) {
    return LineOpening::Failed("standard output is not open");
  }
  return LineOpening::Opened(std::make_unique<FdLine>(STDIN_FILENO, STDOUT_FILENO, true));
}
