/*
 * Gives drivers a default block write built on Call, and a default timed wait that watches
 * nothing.
 */
#include "platform/line/fossil_driver.h"

#include "platform/run/event_wait.h"

void FossilDriver::WaitForRoom(int timeoutMs) { WaitForActivity(ActivityWatch{}, timeoutMs); }

FossilBlockWrite FossilDriver::WriteBlock(uint16_t port, std::string_view bytes) {
  FossilBlockWrite wrote;
  for (char c : bytes) {
    FossilRegs regs;
    // Unsigned first, or a char such as 0xB0 could sign-extend over the function number in AH.
    regs.ax = static_cast<uint16_t>(kFossilTransmit << 8 | static_cast<uint8_t>(c));
    regs.dx = port;
    wrote.status = Call(regs);
    // The refused byte stays uncounted: failure on the third leaves taken at 2.
    if ((wrote.status & kFossilSendFailed) != 0) break;
    ++wrote.taken;
  }
  return wrote;
}

uint16_t NoFossil::Call(const FossilRegs& regs) {
  return static_cast<uint8_t>(regs.ax >> 8) == kFossilStatus ? kFossilRoomToSend : 0;
}
