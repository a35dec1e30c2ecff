#include "platform/line/fossil_driver.h"

#include <time.h>

namespace {

// No driver: no signature, no carrier, and room to send so that nothing waits on it.
class NoFossil : public FossilDriver {
 public:
  uint16_t Call(const FossilRegs& regs) override {
    return static_cast<uint8_t>(regs.ax >> 8) == kFossilStatus ? kFossilRoomToSend : 0;
  }
};

// Never destroyed at exit: the line is finished by the end-of-run clean-up, and a destructor
// running after the other statics are gone would touch them.
std::unique_ptr<FossilDriver>& DriverSlot() {
  static auto* slot = new std::unique_ptr<FossilDriver>();
  return *slot;
}

}  // namespace

void FossilDriver::WaitForRoom(int timeoutMs) {
  timespec pause{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

FossilBlockWrite FossilDriver::WriteBlock(uint16_t port, std::string_view bytes) {
  FossilBlockWrite wrote;
  for (char c : bytes) {
    FossilRegs regs;
    regs.ax = static_cast<uint16_t>(kFossilTransmit << 8 | static_cast<uint8_t>(c));
    regs.dx = port;
    wrote.status = Call(regs);
    if ((wrote.status & kFossilSendFailed) != 0) break;
    ++wrote.taken;
  }
  return wrote;
}

void InstallFossilDriver(std::unique_ptr<FossilDriver> driver) { DriverSlot() = std::move(driver); }

FossilDriver& ActiveFossilDriver() {
  static NoFossil none;
  std::unique_ptr<FossilDriver>& slot = DriverSlot();
  return slot ? *slot : none;
}
