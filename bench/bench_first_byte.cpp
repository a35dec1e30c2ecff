// Time from starting the door to the first byte its caller receives, against starting `true`.
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "vote/vote_bbs.h"

int main() {
  VoteBbs bbs;
  std::vector<double> door;
  std::vector<double> truth;
  for (int i = 0; i < Repeats(30); ++i) {
    BenchChild child = StartChild(DoorBinary(), {}, bbs.Dir());
    const int64_t first = ReadFirstByte(child, 10000);
    if (first > 0) door.push_back((first - child.startedNs) / 1e6);
    KillChild(child);  // only the first byte counts
    BenchChild t = StartChild("/bin/true", {}, bbs.Dir(), {}, false);
    WaitChild(t, 10000);
    truth.push_back((NowNs() - t.startedNs) / 1e6);
  }
  const double doorMs = Median(door);
  const double trueMs = Median(truth);
  PrintRow("start to the caller's first byte (median)", doorMs, "ms", trueMs,
           "under 2 ms more than true", doorMs - trueMs < 2.0);
  return 0;
}
