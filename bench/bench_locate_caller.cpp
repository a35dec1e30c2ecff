// Finding the caller (the last record) in USERS.DAT of 1,000, 10,000 and 100,000 users: the time
// from start to the caller's first byte, against cat of the same file to /dev/null.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "bench_support.h"
#include "vote/vote_bbs.h"

namespace {

constexpr char kCallerFirst[] = "Last";
constexpr char kCallerLast[] = "Caller";

double BestDoorMs(const VoteBbs& bbs) {
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i < Repeats(3); ++i) {
    BenchChild door = StartChild(DoorBinary(), {}, bbs.Dir());
    const int64_t first = ReadFirstByte(door, 60000);
    KillChild(door);
    if (first > 0) best = std::min(best, (first - door.startedNs) / 1e6);
  }
  return best;
}

double BestCatMs(const VoteBbs& bbs) {
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i < Repeats(3); ++i) {
    BenchChild cat = StartChild("/bin/cat", {"DATA/USERS.DAT"}, bbs.Dir(), {}, false);
    WaitChild(cat, 60000);
    best = std::min(best, (NowNs() - cat.startedNs) / 1e6);
  }
  return best;
}

}  // namespace

int main() {
  double perUserAtSmallest = 0;
  for (int users : {1000, 10000, 100000}) {
    VoteBbs bbs;
    std::vector<std::string> names(static_cast<std::size_t>(users));
    for (int i = 1; i < users - 1; ++i) names[i] = "User Number " + std::to_string(i);
    names[users - 1] = std::string(kCallerFirst) + " " + kCallerLast;
    bbs.WriteUsers("DATA", names);
    DorinfoFields caller;
    caller.Port = "COM1";
    caller.Graphics = 0;
    caller.FirstName = kCallerFirst;
    caller.LastName = kCallerLast;
    caller.Security = kVoterLevel;
    bbs.WriteDorinfo(caller);
    const double cat = BestCatMs(bbs);  // also warms the page cache
    const double door = BestDoorMs(bbs);
    const double perUser = door / users;
    if (perUserAtSmallest == 0) perUserAtSmallest = perUser;
    const bool linear = perUser <= perUserAtSmallest * 1.5;
    const std::string row = "LocateCaller, " + std::to_string(users) + " users (vs cat)";
    if (users == 100000)
      PrintRow(row, door, "ms", cat, "under 2x cat, linear", door < 2 * cat && linear);
    else
      PrintRow(row, door, "ms", cat, "linear", linear);
  }
  return 0;
}
