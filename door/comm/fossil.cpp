#include "door/comm/fossil.h"

#include <algorithm>
#include <chrono>

#include "door/comm/exit_path.h"
#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "platform/console/local_console.h"
#include "platform/line/fossil_driver.h"
#include "platform/run/event_wait.h"

namespace {

constexpr uint8_t kFlowCtsRts = 0x02;

// A block is at most this long, so a stuck or failed line is noticed at least this often; a
// driver that waits for room does so within the send bound while it takes a piece.
constexpr std::size_t kLongestBlock = 128 * 1024;

// Between two status calls of the wait for room, the process sleeps at most this long.
constexpr int kRoomPollMs = 10;

uint16_t CallFossil(uint8_t function, uint8_t al, uint16_t dx) {
  FossilRegs regs;
  regs.ax = static_cast<uint16_t>(function << 8 | al);
  regs.bx = 0;
  regs.dx = dx;
  return Parts().Line.Call(regs);
}

uint16_t PortStatus(uint8_t port) { return CallFossil(kFossilStatus, 0, port); }

// The bounded wait of SendByte: true when room came before the limit ran out.
bool WaitForRoomToSend() {
  if (RoomToSend()) return true;
  const KitParts& parts = Parts();
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(parts.Line.SendTimeoutMs());
  while (!RoomToSend()) {
    // The BBS says the caller is gone: no point waiting for a line that will not drain.
    if (HangupRequested()) HaltWithReason(TerminationReason::CarrierLost);
    if (SendTimedOut() || std::chrono::steady_clock::now() >= deadline) return false;
    parts.Line.WaitForRoom(kRoomPollMs);
    // As a wait for a key: the time limit, inactivity and carrier may end the run here.
    if (!RoomToSend() && !OutputWaitGoesOn(parts.Waits)) return false;
  }
  return true;
}

}  // namespace

FossilActivation ProbeAndActivatePort(uint8_t port) {
  FossilActivation activation;
  activation.initFn = kFossilInit1C;
  if (CallFossil(kFossilInit1C, 0, kFossilNoPort) != kFossilSignature) {
    activation.initFn = kFossilInit04;
    CallFossil(kFossilInit04, 0, kFossilNoPort);
  }
  activation.found = CallFossil(activation.initFn, 0, port) == kFossilSignature;
  return activation;
}

void FossilActivate(uint8_t port) {
  if (Session.LocalMode) {
    Session.FossilFound = true;
    return;
  }
  // DOOR32.SYS names the caller's line itself.
  if (Session.DropFileLine) Parts().Line.HandOverLine(port, *Session.DropFileLine);
  const FossilActivation activation = ProbeAndActivatePort(port);
  Session.FossilInitFn = activation.initFn;
  Session.FossilFound = activation.found;
}

bool FossilPresent() {
  FossilActivate(Session.ComPort);
  DecideLocalConsole(Parts().Console, !Session.LocalMode && Parts().Line.LineOnStdio());
  if (Session.FossilFound && !Session.LocalMode && !Session.OutBuff) SetFlowControl();
  return Session.FossilFound;
}

uint8_t FossilReceive(uint8_t port) {
  return static_cast<uint8_t>(CallFossil(kFossilReceive, 0, port) & 0xFF);
}

bool FossilCharWaiting(uint8_t port) { return (PortStatus(port) & kFossilCharWaiting) != 0; }

bool CharWaiting() { return FossilCharWaiting(Session.ComPort); }

bool CallerKeyWaiting() { return !Session.LocalMode && CharWaiting(); }

bool CarrierPresent() { return (PortStatus(Session.ComPort) & kFossilCarrier) != 0; }

uint8_t LineStatus() { return static_cast<uint8_t>(PortStatus(Session.ComPort) >> 8); }

bool RoomToSend() {
  if (Session.LocalMode) return true;
  return (LineStatus() & (kFossilRoomToSend >> 8)) != 0;
}

bool SendTimedOut() { return !Session.LocalMode && Parts().Line.SendTimedOut(); }

void SetFlowControl() { CallFossil(kFossilFlowControl, kFlowCtsRts, Session.ComPort); }

void SendByte(uint8_t ch) {
  if (Session.LocalMode) return;
  if (!Session.OutBuff && !WaitForRoomToSend()) HaltWithReason(TerminationReason::SendTimeout);
  uint16_t status = CallFossil(kFossilTransmit, ch, Session.ComPort);
  if ((status & kFossilSendFailed) != 0) HaltWithReason(TerminationReason::SendTimeout);
}

void SendBlock(std::string_view bytes) {
  if (Session.LocalMode) return;
  while (!bytes.empty()) {
    if (!Session.OutBuff && !WaitForRoomToSend()) HaltWithReason(TerminationReason::SendTimeout);
    const FossilBlockWrite wrote =
        Parts().Line.WriteBlock(Session.ComPort, bytes.substr(0, kLongestBlock));
    if ((wrote.status & kFossilSendFailed) != 0) HaltWithReason(TerminationReason::SendTimeout);
    // A driver that took nothing is waited for, within the bound, even with OutBuff set.
    if (wrote.taken == 0 && !WaitForRoomToSend()) HaltWithReason(TerminationReason::SendTimeout);
    bytes.remove_prefix(std::min(wrote.taken, bytes.size()));
  }
}
