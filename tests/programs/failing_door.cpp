// A door on the kit that fails with an error that no part of it handles, once the caller's line
// is open: it asks the caller for a key, then throws std::runtime_error("the door broke"), or,
// with the parameter "fault", writes through a null pointer (a real SIGSEGV).
#include <stdexcept>
#include <string_view>

#include "door/comm/fossil.h"
#include "door/comm/input.h"
#include "door/comm/output.h"
#include "door/session/kit_parts.h"
#include "door/session/start_up.h"
#include "door/session/wait_polls.h"
#include "platform/line/posix_fossil.h"
#include "platform/run/halt.h"
#include "platform/run/handed_over.h"
#include "platform/console/local_console.h"

int main(int argc, char** argv) {
  const bool fault = argc > 1 && std::string_view(argv[1]) == "fault";
  const HandedOver handedOver = NoteHandedOver();
  const OutputWaitHooks waits = SessionOutputWaits();
  PosixFossil line(handedOver, waits);
  LocalConsole console(waits);
  const KitPartsInUse kit({line, console, waits});
  return RunDoor([fault] {
    InitDoor();
    GetDorinfo();
    if (!FossilPresent()) Halt(0);
    SendText(0, 7, 0, "Press a key: ");
    GetKey();
    if (fault) {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
    throw std::runtime_error("the door broke");
  });
}
