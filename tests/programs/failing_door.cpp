// A door on the kit that fails with an error that no part of it handles, once the caller's line
// is open: it asks the caller for a key, then throws std::runtime_error("the door broke").
#include <memory>
#include <stdexcept>

#include "door/comm/fossil.h"
#include "door/comm/input.h"
#include "door/comm/output.h"
#include "door/session/start_up.h"
#include "platform/line/fossil_driver.h"
#include "platform/line/posix_fossil.h"
#include "platform/run/halt.h"
#include "platform/run/handed_over.h"
#include "platform/console/local_console.h"

int main() {
  const HandedOver handedOver = NoteHandedOver();
  InstallFossilDriver(std::make_unique<PosixFossil>(handedOver));
  LocalConsole console;
  UseLocalConsole(&console);
  return RunDoor([] {
    InitDoor();
    GetDorinfo();
    if (!FossilPresent()) Halt(0);
    SendText(0, 7, 0, "Press a key: ");
    GetKey();
    throw std::runtime_error("the door broke");
  });
}
