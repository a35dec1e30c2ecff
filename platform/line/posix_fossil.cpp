#include "platform/line/posix_fossil.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/run/clock.h"
#include "platform/run/event_wait.h"
#include "platform/run/gathered_write.h"
#include "platform/run/halt.h"
#include "platform/run/stderr_line.h"

namespace {

constexpr int kPorts = 4;  // COM1 to COM4

// The transmit buffer, as a FOSSIL's: room to send is the space left in it. Large enough that a
// screen leaves in writes of 128 KiB: each write wakes the caller's end once, and the kernel's
// cost per write, not per byte, is what smaller writes add.
constexpr std::size_t kTransmitBufferSize = 256 * 1024;
// A coding is given room for what the longest coding of a piece could take, a piece at a time:
// the buffer's room holds what may wait and one piece's coding, and never has to grow.
constexpr std::size_t kCodedPiece = 32 * 1024;
constexpr std::size_t kTransmitRoom =
    kTransmitBufferSize + std::max(Cp437AsUtf8Room(kCodedPiece), TelnetCodec::EscapedRoom(kCodedPiece));
constexpr std::size_t kReadChunk = 4096;
// Past this many keys not yet taken the line is not read: a flooding caller is held back by the
// line's own flow control instead of filling the door's memory.
constexpr std::size_t kReceiveBufferSize = 65536;
// Below this much the bytes sent one at a time wait for the next drain, so that a screen goes out
// in a few writes rather than one packet per character.
constexpr std::size_t kFlushThreshold = 1024;
// Blocks go out once half the buffer has gathered, not only when it is full: the caller's end
// takes one half while the door makes the next, instead of waiting for a whole buffer.
constexpr std::size_t kBlockFlushThreshold = kTransmitBufferSize / 2;
// A run this long leaves at once, not copied: one write of it costs less than its copy, even
// tried on a line that refused the last write. So does a block of runs split only by the homes
// after its clears, up to this many runs a write.
constexpr std::size_t kStraightRun = 64 * 1024;
constexpr std::size_t kStraightRuns = 256;
constexpr int kCallsPerLineCheck = 64;

bool EnvSwitch(const char* name, const char* value) {
  const char* setting = std::getenv(name);
  return setting != nullptr && strcasecmp(setting, value) == 0;
}

// The errors of a line whose far end has gone: a carrier loss, not a transmit error.
bool HangUpError(int err) {
  return err == EPIPE || err == ECONNRESET || err == EIO || err == ENXIO || err == ENOTCONN ||
         err == ESHUTDOWN || err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETDOWN ||
         err == ENETUNREACH || err == ECONNABORTED;
}

// One open file on both descriptors: the same socket, pipe or device.
bool SameOpenFile(int a, int b) {
  struct stat sa{};
  struct stat sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

LineOpening OpenComLine(int comNumber, const HandedOver& handedOver) {
  std::string name = "DOOR_COM" + std::to_string(comNumber);
  const char* setting = std::getenv(name.c_str());
  std::string value = setting != nullptr ? setting : "/dev/ttyS" + std::to_string(comNumber - 1);
  std::string_view view = value;
  LineOpening opening = view.starts_with("fd:")    ? OpenFdLine(view.substr(3), handedOver)
                        : view == "stdio"          ? OpenStdioLine(handedOver)
                        : view.starts_with("tcp:") ? OpenTcpLine(view.substr(4))
                                                   : OpenSerialLine(value);
  if (!opening.line) {
    std::string tried = setting != nullptr ? name + "=" + value : name + " unset, so " + value;
    opening.failure = "COM" + std::to_string(comNumber) + " (" + tried + "): " + opening.failure;
  }
  return opening;
}

LineOpening OpenHandedLine(const HandedLine& line, const HandedOver& handedOver) {
  const std::string number = std::to_string(line.descriptor);
  LineOpening opening = OpenDescriptorLine(line.descriptor, handedOver);
  if (!opening.line) opening.failure = "DOOR32.SYS line 2 (fd:" + number + "): " + opening.failure;
  return opening;
}

PosixFossil::PosixFossil(const HandedOver& handedOver, const OutputWaitHooks& waits)
    : handedOver_(handedOver), waits_(waits), transmit_(kTransmitRoom) {}

PosixFossil::~PosixFossil() {
  if (cleanupHandle_ != 0) ReleasePlatformCleanup(cleanupHandle_);
}

uint16_t PosixFossil::Call(const FossilRegs& regs) {
  auto function = static_cast<uint8_t>(regs.ax >> 8);
  switch (function) {
    case kFossilInit1C:
    case kFossilInit04:
      return Activate(regs.dx);
    case kFossilTransmit:
      return Transmit(static_cast<uint8_t>(regs.ax & 0xFF));
    case kFossilReceive:
      return Receive();
    case kFossilStatus:
      return Status();
    case kFossilFlowControl:
      if (line_) line_->SetHardwareFlowControl();
      return 0;
    default:
      return 0;
  }
}

void PosixFossil::HandOverLine(uint16_t port, const HandedLine& line) {
  handed_ = line;
  handedPort_ = port;
}

uint16_t PosixFossil::Activate(uint16_t port) {
  if (port == kFossilNoPort) return kFossilSignature;
  if (!line_ && port < kPorts) {
    const bool handed = handed_ && handedPort_ == port;
    LineOpening opening =
        handed ? OpenHandedLine(*handed_, handedOver_) : OpenComLine(port + 1, handedOver_);
    line_ = std::move(opening.line);
    if (!line_) WriteStderrLine(opening.failure);
    if (line_) {
      // A caller on standard output's own file would get the local transcript as well.
      lineOnStdout_ = line_->OnStdio() || SameOpenFile(line_->OutputFd(), STDOUT_FILENO);
      IgnoreBrokenPipes();
      if (EnvSwitch("DOOR_CHARSET", "UTF-8")) utf8_.emplace();
      cleanupHandle_ = RegisterPlatformCleanup([this] { FinishRun(); });
      if (EnvSwitch("DOOR_TELNET", "ON") || (handed && handed_->telnet)) {
        telnet_.emplace();
        std::string requests;
        telnet_->Start(requests);
        transmit_.Append(requests);
        FlushAvailable();
      }
    }
  }
  return line_ ? kFossilSignature : 0;
}

void PosixFossil::FinishRun() {
  Drain();
  // Closes a device the door opened, and gives an inherited descriptor back as it came.
  line_.reset();
  lineGone_ = true;
}

int PosixFossil::InputDescriptor() const {
  return line_ && !lineGone_ ? line_->InputFd() : -1;
}

void PosixFossil::Decode(std::string_view raw) {
  std::string data;
  if (telnet_) {
    std::string answers;
    telnet_->Receive(raw, data, answers);
    transmit_.Append(answers);
  } else {
    data.assign(raw);
  }
  std::string decoded;
  if (utf8_) {
    utf8_->Decode(data, decoded);
  } else {
    decoded = std::move(data);
  }
  std::string keys;
  keyFilter_.Take(decoded, SteadyMs(), keys);
  received_.insert(received_.end(), keys.begin(), keys.end());
}

void PosixFossil::Encode(std::string_view bytes) {
  if (GoesStraight(bytes)) {
    // The coding leaves the whole block as it is: its runs and the home after each clear go out
    // together, unless a screen of clears cuts them too short to be worth a write.
    std::array<std::string_view, kStraightRuns> runs;
    std::size_t count = 0;
    std::size_t size = 0;
    const auto sendRuns = [&] {
      const std::span<const std::string_view> gathered(runs.data(), count);
      if (size >= kStraightRun) {
        SendStraight(gathered);
      } else {
        for (const std::string_view run : gathered) transmit_.Append(run);
      }
      count = size = 0;
    };
    clearHome_.Pass(bytes, [&](std::string_view run) {
      if (count == runs.size()) sendRuns();
      runs[count++] = run;
      size += run.size();
    });
    sendRuns();
    return;
  }
  // Run by run coded straight into the transmit buffer, or written from the door's own bytes
  // when the coding leaves a long run as it is. UTF-8 never holds an 0xFF, so on a UTF-8 line
  // telnet has nothing to double.
  clearHome_.Pass(bytes, [this](std::string_view run) {
    if (GoesStraight(run)) {
      SendStraight({&run, 1});
    } else if (utf8_ || telnet_) {
      for (std::size_t at = 0; at < run.size(); at += kCodedPiece) {
        const std::string_view piece = run.substr(at, kCodedPiece);
        transmit_.Filled(utf8_ ? PutCp437AsUtf8(piece, transmit_.Room(Cp437AsUtf8Room(piece.size())))
                               : TelnetCodec::PutEscaped(piece, transmit_.Room(TelnetCodec::EscapedRoom(piece.size()))));
      }
    } else {
      transmit_.Append(run);
    }
  });
}

void PosixFossil::SendStraight(std::span<const std::string_view> runs) {
  std::array<std::string_view, 1 + kStraightRuns> parts;
  parts[0] = transmit_.Waiting();
  const std::size_t count = std::min(runs.size(), kStraightRuns);
  std::copy_n(runs.begin(), count, parts.begin() + 1);
  std::size_t taken = WriteWhatFits(std::span<const std::string_view>(parts.data(), 1 + count));
  // Only what the line does not take is copied to wait, after what waited before it; runs
  // beyond one write's parts wait whole.
  const std::size_t fromWaiting = std::min(taken, parts[0].size());
  transmit_.Sent(fromWaiting);
  taken -= fromWaiting;
  for (const std::string_view run : runs) {
    const std::size_t sent = std::min(taken, run.size());
    taken -= sent;
    transmit_.Append(run.substr(sent));
  }
}

bool PosixFossil::GoesStraight(std::string_view bytes) const {
  return bytes.size() >= kStraightRun && !lineGone_ && !writeFailed_ && LeftAsItIs(bytes);
}

bool PosixFossil::LeftAsItIs(std::string_view run) const {
  if (utf8_) return SameInUtf8(run);
  return !telnet_ || std::memchr(run.data(), '\xff', run.size()) == nullptr;
}

void PosixFossil::ReadAvailable() {
  if (!line_ || lineGone_) return;
  char buffer[kReadChunk];
  while (received_.size() < kReceiveBufferSize) {
    std::size_t chunk = sizeof buffer;
    // The answers to what is read must fit in the transmit buffer: a caller who sends requests
    // and reads nothing is held back by the line, as one who sends keys is.
    if (telnet_) {
      if (transmit_.size() >= kTransmitBufferSize) return;
      chunk = std::min(chunk, kTransmitBufferSize - transmit_.size());
    }
    ssize_t n = read(line_->InputFd(), buffer, chunk);
    if (n > 0) {
      Decode(std::string_view(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Nothing more has come: an ESC held long enough is the ESC key.
      std::string keys;
      keyFilter_.Expire(SteadyMs(), keys);
      received_.insert(received_.end(), keys.begin(), keys.end());
      return;
    }
    lineGone_ = true;  // end of file, hang-up, reset or EIO
    return;
  }
}

std::size_t PosixFossil::WriteWhatFits(std::span<const std::string_view> parts) {
  constexpr std::size_t kParts = 1 + kStraightRuns;
  parts = parts.first(std::min(parts.size(), kParts));  // one write's parts at most
  std::size_t total = 0;
  for (const std::string_view part : parts) total += part.size();
  std::size_t taken = 0;
  while (taken < total && !lineGone_ && !writeFailed_) {
    const int fd = line_->OutputFd();
    GatheredParts gathered = GatherParts<kParts>(parts, taken, total);
    msghdr message{};
    message.msg_iov = gathered.parts.data();
    message.msg_iovlen = static_cast<std::size_t>(gathered.count);
    const ssize_t n = useSend_ ? sendmsg(fd, &message, MSG_NOSIGNAL)
                               : writev(fd, gathered.parts.data(), gathered.count);
    if (n < 0 && useSend_ && errno == ENOTSOCK) {
      useSend_ = false;
      continue;
    }
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      stalled_ = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!stalled_) stalledSinceMs_ = SteadyMs();
      stalled_ = true;
      break;
    }
    if (n < 0 && HangUpError(errno)) {
      lineGone_ = true;
    } else {
      writeFailed_ = true;
    }
  }
  return taken;
}

void PosixFossil::FlushAvailable() {
  if (!transmit_.empty() && !lineGone_ && !writeFailed_) {
    const std::string_view waiting = transmit_.Waiting();
    transmit_.Sent(WriteWhatFits({&waiting, 1}));
  }
  // Bytes for a line that is gone are dropped, as a modem drops them without carrier.
  if (lineGone_) transmit_.Clear();
}

uint16_t PosixFossil::BufferedStatus() const {
  uint16_t status = 0;
  if (!received_.empty()) status |= kFossilCharWaiting;
  if (transmit_.size() < kTransmitBufferSize) status |= kFossilRoomToSend;
  if (!lineGone_ && carrier_) status |= kFossilCarrier;
  return status;
}

uint16_t PosixFossil::Status() {
  // Without a line there is no carrier; what the door sends is dropped, never stuck.
  if (!line_) return kFossilRoomToSend;
  // In the middle of a burst of output the line is read and its modem lines asked only every
  // so many calls, as a FOSSIL's receive interrupt fills its buffer; otherwise at every call.
  if (lineCheckDue_ || transmit_.empty() || ++callsSinceLineCheck_ >= kCallsPerLineCheck) {
    ReadAvailable();
    carrier_ = line_->CarrierDetect();
    callsSinceLineCheck_ = 0;
    lineCheckDue_ = false;
  }
  // A full buffer goes out; less waits for the next drain or for the buffer to fill.
  if (transmit_.size() >= kTransmitBufferSize) FlushAvailable();
  return BufferedStatus();
}

PosixFossil::Room PosixFossil::WaitForBufferRoom() {
  if (transmit_.size() >= kTransmitBufferSize) FlushAvailable();
  return WaitUntilBelow(kTransmitBufferSize);
}

PosixFossil::Room PosixFossil::WaitUntilBelow(std::size_t limit) {
  // A line that is gone drops what it gets, and one that failed reports it: neither waits.
  while (transmit_.size() >= limit && !lineGone_ && !writeFailed_) {
    // The caller is gone: the bytes are dropped, and the next poll ends the run.
    if (HangupRequested()) return Room::Drop;
    long long left = SendDeadlineMs() - SteadyMs();
    if (left <= 0) return Room::TimedOut;
    WaitUntilWritable(std::min<long long>(left, kOutputWaitStepMs));
    FlushAvailable();
    // The time limit, inactivity and carrier go on being watched while a slow caller reads.
    if (transmit_.size() >= limit && !OutputWaitGoesOn(waits_)) return Room::TimedOut;
  }
  return Room::Free;
}

uint16_t PosixFossil::Transmit(uint8_t ch) {
  if (!line_) return Status();
  // As a FOSSIL's transmit with wait: a full buffer waits for room, within the send bound.
  const Room room = WaitForBufferRoom();
  if (room == Room::TimedOut) return BufferedStatus() | kFossilSendFailed;
  if (room == Room::Drop) return BufferedStatus();
  // Dropped on a line that is gone, as a modem drops what it is given without carrier.
  if (!lineGone_) {
    char byte = static_cast<char>(ch);
    Encode(std::string_view(&byte, 1));
  }
  if (transmit_.size() >= kFlushThreshold) FlushAvailable();
  uint16_t status = BufferedStatus();
  if (writeFailed_) status |= kFossilSendFailed;
  return status;
}

FossilBlockWrite PosixFossil::WriteBlock(uint16_t, std::string_view bytes) {
  if (!line_) return {bytes.size(), Status()};
  // As Transmit byte by byte, but a buffer-full at a time: each piece fills the room that is
  // left, and a full buffer goes out in one write.
  std::size_t taken = 0;
  while (taken < bytes.size() && !writeFailed_) {
    const Room room = WaitForBufferRoom();
    if (room == Room::TimedOut) {
      return {taken, static_cast<uint16_t>(BufferedStatus() | kFossilSendFailed)};
    }
    if (room == Room::Drop || lineGone_) return {bytes.size(), BufferedStatus()};
    // A failed line leaves the buffer full; its piece is empty and the failure is answered.
    const std::size_t roomLeft = kTransmitBufferSize - std::min(kTransmitBufferSize, transmit_.size());
    if (roomLeft == 0) break;
    const std::size_t piece = std::min(bytes.size() - taken, roomLeft);
    Encode(bytes.substr(taken, piece));
    taken += piece;
  }
  // A line that took nothing at the last try is tried again only once the buffer is full.
  if (transmit_.size() >= (stalled_ ? kTransmitBufferSize : kBlockFlushThreshold)) FlushAvailable();
  uint16_t status = BufferedStatus();
  if (writeFailed_) status |= kFossilSendFailed;
  return {taken, status};
}

uint8_t PosixFossil::Receive() {
  for (;;) {
    ReadAvailable();
    if (!received_.empty()) {
      uint8_t ch = received_.front();
      received_.pop_front();
      return ch;
    }
    if (!line_ || lineGone_ || HangupRequested()) return 0;
    Drain();
    pollfd pfd{line_->InputFd(), POLLIN, 0};
    poll(&pfd, 1, MsUntilInputDue());
  }
}

int PosixFossil::MsUntilInputDue() const {
  long long due = keyFilter_.DueMs();
  if (due < 0) return -1;
  return static_cast<int>(std::max(0LL, due - SteadyMs()));
}

long long PosixFossil::SendDeadlineMs() const {
  return (stalled_ ? stalledSinceMs_ : SteadyMs()) + SendTimeoutMs();
}

bool PosixFossil::SendTimedOut() const {
  return line_ && !lineGone_ && stalled_ && !transmit_.empty() && SteadyMs() >= SendDeadlineMs();
}

void PosixFossil::WaitUntilWritable(long long timeoutMs) {
  long long left = SendDeadlineMs() - SteadyMs();
  timeoutMs = std::max(0LL, std::min(timeoutMs, left));
  pollfd pfd{line_->OutputFd(), POLLOUT, 0};
  if (poll(&pfd, 1, static_cast<int>(timeoutMs)) > 0 && (pfd.revents & (POLLERR | POLLHUP)) != 0 &&
      (pfd.revents & POLLOUT) == 0) {
    lineGone_ = true;
  }
}

void PosixFossil::WaitForRoom(int timeoutMs) {
  lineCheckDue_ = true;
  if (!line_ || lineGone_) return;
  WaitUntilWritable(timeoutMs);
  FlushAvailable();
}

void PosixFossil::Drain() {
  lineCheckDue_ = true;
  if (!line_) return;
  FlushAvailable();
  WaitUntilBelow(1);
  if (lineGone_) transmit_.Clear();
}
