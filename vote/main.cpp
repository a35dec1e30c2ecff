#include <cstdio>
#include <string_view>

#include "door/session/start_up.h"
#include "platform/run/halt.h"
#include "util/version.h"
#include "vote/session_driver.h"
#include "vote/vote_run.h"

int main(int argc, char** argv) {
  // Only the first parameter means anything to the door.
  const std::string_view firstParameter = argc > 1 ? argv[1] : "";
  if (firstParameter == "--version") {
    std::printf("tvote %.*s\n", static_cast<int>(kTvoteVersion.size()), kTvoteVersion.data());
    return 0;
  }
  // Outside the run's body: a halt unwinds that body before the exit hook writes a held vote.
  VoteRun run;
  return RunDoor([&] {
    InitDoor();
    RunVoteDoor(run, firstParameter);
  });
}
