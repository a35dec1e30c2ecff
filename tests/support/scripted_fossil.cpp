/*
 * Plays a FOSSIL driver from a script: calls are recorded, then answered from the key queue, the
 * modelled line status or the scripted answers. Transmitted bytes collect in one string, which
 * each drain copies. Carrier is shared state: the status count and a drain with the keys used up
 * can both drop it.
 */
#include "support/scripted_fossil.h"

#include <algorithm>
#include <utility>

namespace {

uint8_t FunctionOf(const FossilRegs& regs) { return static_cast<uint8_t>(regs.ax >> 8); }

}  // namespace

void ScriptedFossil::Answer(uint8_t function, uint16_t dx, uint16_t ax) {
  answers_[{function, dx}] = ax;
}

void ScriptedFossil::QueueCallerKeys(std::string_view keys) {
  for (char c : keys) keys_.push_back(static_cast<uint8_t>(c));
  keysEverQueued_ = keysEverQueued_ || !keys.empty();
}

uint16_t ScriptedFossil::Status() {
  if (forcedStatus_) return *forcedStatus_;
  // Tested before counting down: with 2, two calls still show carrier and the third drops it.
  // Transmits and block writes also come through here and use up the count; a forced status does
  // not.
  if (statusCallsBeforeDrop_ == 0) carrier_ = false;
  if (statusCallsBeforeDrop_ > 0) --statusCallsBeforeDrop_;
  uint16_t status = 0;
  if (!keys_.empty()) status |= kFossilCharWaiting;
  if (room_) status |= kFossilRoomToSend;
  if (carrier_) status |= kFossilCarrier;
  return status;
}

void ScriptedFossil::Drain() {
  // Emptied before it runs, so the action may set another for the next drain. Keys it queues are
  // seen by the check below and keep carrier up.
  if (atNextDrain_) std::exchange(atNextDrain_, nullptr)();
  sentAtDrains_.push_back(sent_);
  if (keys_.empty() && keysEverQueued_ && hangUpWhenKeysRunOut_) carrier_ = false;
}

uint16_t ScriptedFossil::Call(const FossilRegs& regs) {
  calls_.push_back(regs);
  uint8_t function = FunctionOf(regs);
  switch (function) {
    case kFossilTransmit:
      // The failed byte stays out of the sent record, though the call is recorded.
      if (sendFails_) return Status() | kFossilSendFailed;
      sent_ += static_cast<char>(regs.ax & 0xFF);
      return Status();
    case kFossilReceive: {
      if (keys_.empty()) return 0;
      uint8_t key = keys_.front();
      keys_.pop_front();
      return key;
    }
    case kFossilStatus:
      return Status();
    default:
      break;
  }
  // An answer for the exact DX wins over kEveryPort, and both over the signature. Transmit,
  // receive and status have returned by now, so scripted answers do not affect them.
  if (auto it = answers_.find({function, regs.dx}); it != answers_.end()) return it->second;
  if (auto it = answers_.find({function, kEveryPort}); it != answers_.end()) return it->second;
  if (function == kFossilInit1C || function == kFossilInit04) return kFossilSignature;
  return 0;
}

FossilBlockWrite ScriptedFossil::WriteBlock(uint16_t port, std::string_view bytes) {
  FossilRegs regs;
  regs.ax = static_cast<uint16_t>(kFossilWriteBlock << 8);
  regs.dx = port;
  calls_.push_back(regs);
  // Reports no bytes taken, even if the block could have gone in part.
  if (sendFails_) return {0, static_cast<uint16_t>(Status() | kFossilSendFailed)};
  sent_ += bytes;
  return {bytes.size(), Status()};
}

std::vector<uint8_t> ScriptedFossil::Functions() const {
  std::vector<uint8_t> functions;
  for (const FossilRegs& regs : calls_) functions.push_back(FunctionOf(regs));
  return functions;
}

int ScriptedFossil::CallCount(uint8_t function) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const FossilRegs& r) {
    return FunctionOf(r) == function;
  }));
}

// Queued keys, scripted answers and carrier stay as they are.
void ScriptedFossil::ClearRecord() {
  calls_.clear();
  sent_.clear();
  sentAtDrains_.clear();
}
