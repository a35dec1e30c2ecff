// Finding the caller (the last record) in USERS.DAT of 1,000, 10,000 and 100,000 users: the time
// from start to the caller's first byte, against cat of the same file to /dev/null; and with
// 100,000 users and the caller at record 32,000, that time against starting `true`.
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

double MedianDoorMs(const VoteBbs& bbs) {
  std::vector<double> samples;
  for (int i = 0; i < Repeats(15); ++i) {
    BenchChild door = StartChild(DoorBinary(), {}, bbs.Dir());
    const int64_t first = ReadFirstByte(door, 60000);
    KillChild(door);
    if (first > 0) samples.push_back((first - door.startedNs) / 1e6);
  }
  return Median(samples);
}

double MedianTrueMs(const VoteBbs& bbs) {
  std::vector<double> samples;
  for (int i = 0; i < Repeats(15); ++i) samples.push_back(RunToEndMs("/bin/true", {}, bbs.Dir()));
  return Median(samples);
}

// A user base of `users` names with the caller at record `callerAt`.
void WriteUserBase(VoteBbs& bbs, int users, int callerAt) {
  std::vector<std::string> names(static_cast<std::size_t>(users));
  for (int i = 1; i < users; ++i) names[i] = "User Number " + std::to_string(i);
  names[callerAt] = std::string(kCallerFirst) + " " + kCallerLast;
  bbs.WriteUsers("DATA", names);
  DorinfoFields caller;
  caller.Port = "COM1";
  caller.Graphics = 0;
  caller.FirstName = kCallerFirst;
  caller.LastName = kCallerLast;
  caller.Security = kVoterLevel;
  bbs.WriteDorinfo(caller);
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
    WriteUserBase(bbs, users, users - 1);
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
  VoteBbs bbs;
  WriteUserBase(bbs, 100000, 32000);
  BestCatMs(bbs);  // the page cache
  const double door = MedianDoorMs(bbs);
  const double truth = MedianTrueMs(bbs);
  PrintRow("start-up, 100000 users, the caller at record 32000 (median, vs true)", door, "ms",
           truth, "under 10 ms more than true", door - truth < 10.0);
  return 0;
}
