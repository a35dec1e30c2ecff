#pragma once
// The back ends of the POSIX caller's line (line_fd.cpp, line_serial.cpp, line_tcp.cpp): each
// opens its kind of line as a LineDevice, or says why it could not.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/run/handed_over.h"

// One back end of the caller's line.
class LineDevice {
 public:
  virtual ~LineDevice() = default;
  virtual int InputFd() const = 0;
  virtual int OutputFd() const = 0;
  virtual bool OnStdio() const { return false; }
  // DCD on a device with modem lines; any other line is up until it fails.
  virtual bool CarrierDetect() { return true; }
  virtual void SetHardwareFlowControl() {}
};

// A line that was opened, or the reason it could not be.
struct LineOpening {
  std::unique_ptr<LineDevice> line;
  std::string failure;  // empty when the line is open

  static LineOpening Opened(std::unique_ptr<LineDevice> line) { return {std::move(line), {}}; }
  static LineOpening Failed(std::string reason) { return {nullptr, std::move(reason)}; }
};

// A descriptor line (fd:N, "N" given) and standard input and output (stdio) open only what was
// handed over at start.
LineOpening OpenFdLine(std::string_view number, const HandedOver& handedOver);
LineOpening OpenDescriptorLine(int fd, const HandedOver& handedOver);
LineOpening OpenStdioLine(const HandedOver& handedOver);
LineOpening OpenTcpLine(std::string_view hostAndPort);
LineOpening OpenSerialLine(const std::string& path);
