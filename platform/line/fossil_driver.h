#pragma once
// What stands in for the FOSSIL driver: one call of interrupt 14h in registers, answered the
// way a FOSSIL answers (1954h on activation, the status bits of function 03h). Back ends: the
// POSIX caller's line (platform/line/posix_fossil.h), the sysop tool's preview line, a scripted
// driver in the tests, and NoFossil for a program without a caller's line.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct FossilRegs {
  uint16_t ax = 0;  // AH = function, AL = argument
  uint16_t bx = 0;
  uint16_t dx = 0;  // port, or 00FFh for none
};

// Function numbers (AH) and the port number that names no port.
constexpr uint8_t kFossilTransmit = 0x01;
constexpr uint8_t kFossilReceive = 0x02;
constexpr uint8_t kFossilStatus = 0x03;
constexpr uint8_t kFossilInit04 = 0x04;
constexpr uint8_t kFossilFlowControl = 0x0F;
constexpr uint8_t kFossilInit1C = 0x1C;
constexpr uint8_t kFossilWriteBlock = 0x19;
constexpr uint16_t kFossilNoPort = 0x00FF;

// Status word bits (function 03h, and function 01h after a transmit).
constexpr uint16_t kFossilCharWaiting = 0x0100;  // AH bit 0
constexpr uint16_t kFossilRoomToSend = 0x2000;   // AH bit 5
constexpr uint16_t kFossilSendFailed = 0x8000;   // AH bit 7
constexpr uint16_t kFossilCarrier = 0x0080;      // AL bit 7
constexpr uint16_t kFossilSignature = 0x1954;

// How long the line may take no bytes of what the door sends before the run ends; one bound
// for all waits together, counted from the moment the line last took bytes. A driver's own
// setting (SetSendTimeout) starts as this.
constexpr int kFossilSendTimeoutMs = 60000;

// What a block write answered: how many bytes of the block the driver took, and the status
// word as function 01h gives it (kFossilSendFailed: the line failed or stayed stuck).
struct FossilBlockWrite {
  std::size_t taken = 0;
  uint16_t status = 0;
};

// A caller's line that the drop file hands over itself, instead of the one DOOR_COMn names:
// the descriptor the BBS left open for the caller, and whether it carries raw telnet.
struct HandedLine {
  int descriptor = 0;
  bool telnet = false;
};

class FossilDriver {
 public:
  virtual ~FossilDriver() = default;
  virtual uint16_t Call(const FossilRegs& regs) = 0;
  // Before the port is activated: its line is `line`. A driver without such lines ignores it.
  virtual void HandOverLine(uint16_t /*port*/, const HandedLine& /*line*/) {}
  // Function 19h: a run of bytes for `port` in one call, each taken as function 01h takes one
  // (waiting for room within the send bound). This one hands them to Call one at a time and
  // stops at the first that fails.
  virtual FossilBlockWrite WriteBlock(uint16_t port, std::string_view bytes);
  // For the waits: a descriptor that becomes readable when the caller sends (or -1), and
  // whether decoded input is already held in the driver.
  virtual int InputDescriptor() const { return -1; }
  virtual bool InputBuffered() const { return false; }
  // Input held in the driver becomes keys by the passing of time (a lone ESC) within this
  // many milliseconds; -1 while nothing of the kind is held.
  virtual int MsUntilInputDue() const { return -1; }
  // Every byte handed over has left (or the line is gone); bounded by the send time-out.
  virtual void Drain() {}
  // Sleeps until the transmit buffer may have room again, at most timeoutMs; this one in the
  // run's one kernel wait, which a hang-up signal cuts short.
  virtual void WaitForRoom(int timeoutMs);
  // Bytes are waiting and the line has taken none of them for the send time-out.
  virtual bool SendTimedOut() const { return false; }
  // The activated line is the process's standard input and output, which leaves the local
  // console no room there.
  virtual bool LineOnStdio() const { return false; }

  int SendTimeoutMs() const { return sendTimeoutMs_; }
  void SetSendTimeout(int ms) { sendTimeoutMs_ = ms; }

 private:
  int sendTimeoutMs_ = kFossilSendTimeoutMs;
};

// No driver: no signature, no carrier, and room to send so that nothing waits on it.
class NoFossil : public FossilDriver {
 public:
  uint16_t Call(const FossilRegs& regs) override;
};
