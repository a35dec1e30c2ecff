#pragma once
// A FOSSIL driver for tests: answers as scripted per function and port, records every call in
// order, hands out queued caller keys and collects the bytes the door transmits.
//
// By default it is a healthy FOSSIL: 1Ch and 04h answer 1954h for the probe (DX=00FFh) and for
// every port, carrier is up, there is always room to send and no transmit fails. When the door
// waits (or pauses) after the queued caller keys ran out, carrier drops, so a test never hangs
// waiting for the caller; SetHangUpWhenKeysRunOut(false) keeps it up. A dropped carrier wakes
// the door's wait at once, as a hung-up descriptor does.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/line/fossil_driver.h"

constexpr uint16_t kEveryPort = 0xFFFF;

class ScriptedFossil : public FossilDriver {
 public:
  uint16_t Call(const FossilRegs& regs) override;
  // Recorded as a call of function 19h; the bytes join Sent() as 01h's do.
  FossilBlockWrite WriteBlock(uint16_t port, std::string_view bytes) override;
  bool InputBuffered() const override { return !keys_.empty() || !carrier_; }
  void Drain() override;
  bool LineOnStdio() const override { return onStdio_; }

  // The AX answered for `function` (1Ch, 04h or any unmodelled one) with DX=`dx`; kEveryPort
  // scripts all DX values not scripted one by one. Example, "answers 04h but not 1Ch":
  // Answer(0x1C, kEveryPort, 0). "Answers the probe but not the port": Answer(0x1C, 0, 0).
  void Answer(uint8_t function, uint16_t dx, uint16_t ax);

  void QueueCallerKeys(std::string_view keys);
  void SetCarrier(bool up) { carrier_ = up; }
  void SetRoomToSend(bool room) { room_ = room; }
  void SetSendFails(bool fails) { sendFails_ = fails; }
  void SetHangUpWhenKeysRunOut(bool hangUp) { hangUpWhenKeysRunOut_ = hangUp; }
  void SetLineOnStdio(bool onStdio) { onStdio_ = onStdio; }
  // Runs `action` once, the next time the door lets its output leave (every wait begins so):
  // for keys that arrive while the door waits.
  void AtNextDrain(std::function<void()> action) { atNextDrain_ = std::move(action); }
  // Function 03h answers exactly this word (for tests of single bits); nullopt goes back to
  // the modelled status.
  void ForceStatus(std::optional<uint16_t> status) { forcedStatus_ = status; }
  // Carrier drops after this many more status calls (function 03h); -1 never.
  void DropCarrierAfterStatusCalls(int calls) { statusCallsBeforeDrop_ = calls; }

  // Every call in order, and the AH of each.
  const std::vector<FossilRegs>& Calls() const { return calls_; }
  std::vector<uint8_t> Functions() const;
  int CallCount(uint8_t function) const;
  // The bytes transmitted with functions 01h and 19h, in order.
  const std::string& Sent() const { return sent_; }
  // What had been transmitted at each drain (each time the door let its output leave).
  const std::vector<std::string>& SentAtDrains() const { return sentAtDrains_; }
  void ClearRecord();

 private:
  uint16_t Status();

  std::map<std::pair<uint8_t, uint16_t>, uint16_t> answers_;
  std::vector<FossilRegs> calls_;
  std::deque<uint8_t> keys_;
  std::string sent_;
  std::vector<std::string> sentAtDrains_;
  bool carrier_ = true;
  bool room_ = true;
  bool sendFails_ = false;
  bool hangUpWhenKeysRunOut_ = true;
  bool onStdio_ = false;
  bool keysEverQueued_ = false;
  int statusCallsBeforeDrop_ = -1;
  std::optional<uint16_t> forcedStatus_;
  std::function<void()> atNextDrain_;
};
