// CPU a door uses while it waits at the top menu prompt for BENCH_IDLE_SECONDS (default 60).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "vote/vote_bbs.h"

int main() {
  const char* secondsText = std::getenv("BENCH_IDLE_SECONDS");
  const int seconds = secondsText != nullptr ? std::atoi(secondsText) : 60;
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  BenchChild door = StartChild(DoorBinary(), {}, bbs.Dir());
  SendKeys(door, "x");
  if (ReadUntil(door, "P5", 10000) < 0) {
    std::fprintf(stderr, "the door never reached the menu prompt:\n%s\n", door.received.c_str());
    return 1;
  }
  usleep(200000);  // let the prompt's output settle
  const int64_t before = ChildCpuNs(door.pid);
  sleep(static_cast<unsigned>(seconds));
  const int64_t after = ChildCpuNs(door.pid);
  SendKeys(door, "Q\r");
  WaitChild(door, 10000);
  const double msPerMinute = (after - before) / 1e6 * 60.0 / seconds;
  PrintRow("CPU of a door idle at a prompt, per minute", msPerMinute, "ms", 0,
           "under 10 ms", msPerMinute < 10.0);
  return 0;
}
