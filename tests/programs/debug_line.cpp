// Writes its one argument to the debug log of the current directory, as a door with KS_DEBUG
// on does, for the tests that stamp the line with a stopped libfaketime clock.
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "platform/run/halt.h"

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  return RunDoor([&] {
    Session.DebugLog = true;
    WriteDebug(argv[1]);
  });
}
