#pragma once
// A terminal as the caller's line (a tty or pty on a descriptor, or a serial device): raw for
// the run, and put back as it was found when the run ends, or when a signal ends or stops it.

#include <termios.h>

#include <string>

class RawTerminal {
 public:
  RawTerminal() = default;
  ~RawTerminal() { Restore(); }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  // Sets the terminal on fd raw: no echo, no line editing, no CR/LF mapping, 8 bits, the speed
  // kept. A serial device is also made 8N1 without modem control, since the door watches DCD
  // itself. Returns 0, or the errno that refused it (ENOTTY: fd is no terminal).
  int Take(int fd, bool serialDevice);
  // Puts back the settings Take found; nothing when it took none. Safe to call twice.
  void Restore();

 private:
  int fd_ = -1;
  int signalHandle_ = 0;  // a signal that ends or stops the door puts these settings back
  std::string path_;  // to reach the terminal again when the line has hung up
  termios saved_{};
};

// Whether two descriptors are the same terminal, so that it is taken once.
bool SameTerminal(int a, int b);
