#pragma once
// The POSIX stand-in for the FOSSIL driver: the caller's line named by DOOR_COMn (a descriptor,
// standard input and output, a TCP connection or a serial device), with the telnet and UTF-8
// codings of DOOR_TELNET and DOOR_CHARSET, behind the register calls of interrupt 14h.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/line/clear_home.h"
#include "platform/line/cp437_utf8.h"
#include "platform/line/fossil_driver.h"
#include "platform/line/line_device.h"
#include "platform/line/telnet_line.h"
#include "platform/line/transmit_buffer.h"
#include "platform/run/event_wait.h"
#include "platform/run/handed_over.h"
#include "util/key_sequences.h"

// The line of COMn (n = 1 to 4) as DOOR_COMn names it; unset is /dev/ttyS(n-1). A failure
// names the port and the setting, as "COM1 (DOOR_COM1=/dev/ttyS9): No such file or directory".
LineOpening OpenComLine(int comNumber, const HandedOver& handedOver);
// The descriptor a drop file names, opened as fd:N is; a failure names the drop file.
LineOpening OpenHandedLine(const HandedLine& line, const HandedOver& handedOver);

class PosixFossil : public FossilDriver {
 public:
  // handedOver: the descriptors the process was started with, noted before it opened any;
  // waits: what a wait for room in the transmit buffer calls between its steps.
  PosixFossil(const HandedOver& handedOver, const OutputWaitHooks& waits);
  ~PosixFossil() override;
  PosixFossil(const PosixFossil&) = delete;
  PosixFossil& operator=(const PosixFossil&) = delete;

  uint16_t Call(const FossilRegs& regs) override;
  void HandOverLine(uint16_t port, const HandedLine& line) override;
  FossilBlockWrite WriteBlock(uint16_t port, std::string_view bytes) override;
  int InputDescriptor() const override;
  bool InputBuffered() const override { return !received_.empty(); }
  int MsUntilInputDue() const override;
  void Drain() override;
  void WaitForRoom(int timeoutMs) override;
  bool SendTimedOut() const override;
  bool LineOnStdio() const override { return line_ && lineOnStdout_; }

 private:
  uint16_t Activate(uint16_t port);
  void FinishRun();
  uint16_t Status();
  uint16_t BufferedStatus() const;  // the status from what is already known, no I/O
  uint16_t Transmit(uint8_t ch);
  // The wait of a transmit with wait for room in the transmit buffer, within the send bound.
  enum class Room { Free, Drop, TimedOut };  // Drop: the caller hung up, the bytes go nowhere
  Room WaitForBufferRoom();
  // Waits until fewer than `limit` bytes are left to send, within the send bound.
  Room WaitUntilBelow(std::size_t limit);
  uint8_t Receive();
  void ReadAvailable();
  void FlushAvailable();  // writes what the line takes without waiting
  // Writes what the line takes of `parts` in turn (as many as one write takes) without waiting;
  // how much it took.
  std::size_t WriteWhatFits(std::span<const std::string_view> parts);
  // Writes `runs` after what waits, from the door's bytes as far as the line takes them (in one
  // write, of its first runs); the rest waits after it.
  void SendStraight(std::span<const std::string_view> runs);
  // Sleeps until the line may take bytes, at most timeoutMs and never past the send bound.
  void WaitUntilWritable(long long timeoutMs);
  long long SendDeadlineMs() const;
  void Decode(std::string_view raw);
  void Encode(std::string_view bytes);       // the door's bytes, coded for the line
  bool LeftAsItIs(std::string_view run) const;  // the line's coding leaves `run` unchanged
  // `bytes` are long enough, and the line is there and left them as they are, to go straight out.
  bool GoesStraight(std::string_view bytes) const;

  HandedOver handedOver_;
  OutputWaitHooks waits_;
  std::optional<HandedLine> handed_;  // the line of handedPort_, as the drop file names it
  uint16_t handedPort_ = 0;
  std::unique_ptr<LineDevice> line_;
  bool lineOnStdout_ = false;      // the line is standard output's open file
  std::optional<TelnetCodec> telnet_;
  std::optional<Utf8ToCp437> utf8_;
  KeySequenceFilter keyFilter_;  // the caller's sequences are dropped
  ClearHomeFilter clearHome_;
  TransmitBuffer transmit_;        // encoded bytes not yet written
  std::deque<uint8_t> received_;   // decoded bytes not yet taken
  // The line refused bytes and has taken none since stalledSinceMs_: the send bound runs
  // from that moment.
  bool stalled_ = false;
  long long stalledSinceMs_ = 0;
  bool lineGone_ = false;          // the far end closed or hung up: carrier lost
  bool writeFailed_ = false;       // a write failed for another reason
  bool useSend_ = true;            // the output is a socket until send() says otherwise
  bool carrier_ = true;            // as last asked of the line
  bool lineCheckDue_ = true;       // a wait has passed since the line was last read
  int callsSinceLineCheck_ = 0;
  int cleanupHandle_ = 0;
};
