// A small door on the kit alone, for tests that drive the caller's line and the clock:
// it echoes each line the caller types. Commands: "quit" ends with 0, "key" reads one key and
// names its code, "cp437" sends box-drawing characters and an 0xFF byte, "yn" asks yes or no,
// "flood" sends 200 numbered lines (more than the transmit buffer holds), "deluge" 20000 of them
// (more than any socket holds), "clear" a text with an ANSI clear in it, "time" names the
// minutes left, "screen" shows the screen file PROBE.ANS.
#include <string>

#include "door/comm/fossil.h"
#include "door/comm/input.h"
#include "door/comm/output.h"
#include "door/screen/show_file.h"
#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "door/session/start_up.h"
#include "door/session/wait_polls.h"
#include "platform/line/posix_fossil.h"
#include "platform/run/halt.h"
#include "platform/run/handed_over.h"
#include "platform/console/local_console.h"
#include "util/text_helpers.h"

namespace {

void Converse() {
  for (;;) {
    SendText(0, 14, 0, "Say something: ");
    std::string line;
    GetLine(line, "", 0, 60);
    if (line == "quit") {
      SendLine(0, 7, 0, "Bye");
      Halt(0);
    } else if (line == "key") {
      uint8_t key = GetKey();
      SendLine(0, 7, 0, "Key " + NumberText(key));
    } else if (line == "cp437") {
      SendLine(0, 7, 0, "\xC9\xCD\xBB \xFF end");
    } else if (line == "flood") {
      for (int i = 1; i <= 200; ++i) {
        SendLine(0, 7, 0, "Line " + NumberText(i) + " " + std::string(60, '.'));
      }
    } else if (line == "time") {
      SendLine(0, 7, 0, "Time left " + NumberText(Session.TimeLeft));
    } else if (line == "deluge") {
      for (int i = 1; i <= 20000; ++i) {
        SendLine(0, 7, 0, "Line " + NumberText(i) + " " + std::string(60, '.'));
      }
    } else if (line == "screen") {
      ShowFile("PROBE.ANS");
    } else if (line == "clear") {
      SendLine(0, 7, 0, "before\x1b[2Jafter");
    } else if (line == "yn") {
      SendLine(0, 7, 0, "Answer " + AskYesNo("Sure? ", 11));
    } else {
      SendLine(0, 7, 0, "You said: " + line);
    }
  }
}

}  // namespace

int main() {
  const HandedOver handedOver = NoteHandedOver();
  const OutputWaitHooks waits = SessionOutputWaits();
  PosixFossil line(handedOver, waits);
  LocalConsole console(waits);
  const KitPartsInUse kit({line, console, waits});
  return RunDoor([&console] {
    InitDoor();
    GetDorinfo();
    if (!FossilPresent()) {
      LocalWrite(console, "\a");
      LocalLine(0, 15, 0, "WARNING!  Fossil not detected!");
      Halt(0);
    }
    Converse();
  });
}
