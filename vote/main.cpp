#include <cstdio>
#include <string_view>

#include "door/session/kit_parts.h"
#include "door/session/start_up.h"
#include "door/session/wait_polls.h"
#include "platform/console/local_console.h"
#include "platform/line/posix_fossil.h"
#include "platform/run/halt.h"
#include "platform/run/handed_over.h"
#include "util/version.h"
#include "vote/door_usage.h"
#include "vote/session_driver.h"
#include "vote/vote_run.h"

int main(int argc, char** argv) {
  // Before anything is opened: what the BBS handed over, and 0 to 2 kept off the door's files.
  const HandedOver handedOver = NoteHandedOver();
  // Only the first parameter means anything to the door.
  const std::string_view firstParameter = argc > 1 ? argv[1] : "";
  if (firstParameter == "--version") {
    std::printf("tvote %.*s\n", static_cast<int>(kTvoteVersion.size()), kTvoteVersion.data());
    return 0;
  }
  if (firstParameter == "--help") {
    std::fwrite(kDoorUsage.data(), 1, kDoorUsage.size(), stdout);
    return 0;
  }
  // The kit's parts: the caller's line of DOOR_COMn and the sysop's terminal, whose waits for
  // output room keep the session's rules. They outlive the run, whose end drains the one and
  // puts the other back.
  const OutputWaitHooks waits = SessionOutputWaits();
  PosixFossil line(handedOver, waits);
  LocalConsole console(waits);
  const KitPartsInUse kit({line, console, waits});
  // Outside the run's body: a halt unwinds that body before the exit hook writes a held vote.
  VoteRun run;
  return RunDoor([&] {
    InitDoor();
    RunVoteDoor(run, firstParameter);
  });
}
