#include <string_view>

#include "door/session/start_up.h"
#include "platform/halt.h"
#include "vote/session_driver.h"

int main(int argc, char** argv) {
  // Only the first parameter means anything to the door.
  const std::string_view firstParameter = argc > 1 ? argv[1] : "";
  return RunDoor([&] {
    InitDoor();
    RunVoteDoor(firstParameter);
  });
}
