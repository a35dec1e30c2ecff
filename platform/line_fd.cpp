// The caller's line on inherited descriptors: fd:N (both directions on N) and stdio.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>

#include "platform/posix_fossil.h"

namespace {

// Non-blocking while the door runs; the flags are put back for the BBS afterwards.
class FdLine : public LineDevice {
 public:
  FdLine(int in, int out, bool stdio) : in_(in), out_(out), stdio_(stdio) {
    inFlags_ = SetNonBlocking(in_);
    // With fd:N both numbers are equal, and a second call would read back flags that already hold
    // O_NONBLOCK.
    if (out_ != in_) outFlags_ = SetNonBlocking(out_);
  }
  // Leaves the descriptors open, since they were inherited and not opened here.
  ~FdLine() override {
    fcntl(in_, F_SETFL, inFlags_);
    if (out_ != in_) fcntl(out_, F_SETFL, outFlags_);
  }
  int InputFd() const override { return in_; }
  int OutputFd() const override { return out_; }
  bool OnStdio() const override { return stdio_; }

 private:
  // Returns the flags as they stood before the change; both openers check the descriptor first, so
  // F_GETFL has flags to give.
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
};

bool DescriptorOpen(int fd) { return fcntl(fd, F_GETFL) != -1; }

}  // namespace

std::unique_ptr<LineDevice> OpenFdLine(std::string_view number) {
  int fd = -1;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
  // The end check refuses trailing characters: "5x" parses as 5 but stops at the x. Empty or
  // overflowing text sets error, and "-1" parses but is negative.
  if (error != std::errc() || end != number.data() + number.size() || fd < 0) return nullptr;
  if (!DescriptorOpen(fd)) return nullptr;
  return std::make_unique<FdLine>(fd, fd, false);
}

std::unique_ptr<LineDevice> OpenStdioLine() {
  // Either one closed means no line at all.
  if (!DescriptorOpen(STDIN_FILENO) || !DescriptorOpen(STDOUT_FILENO)) return nullptr;
  return std::make_unique<FdLine>(STDIN_FILENO, STDOUT_FILENO, true);
}
