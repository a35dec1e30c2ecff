// The peak resident memory of the door with a 100 MB queue on each road that passes the whole
// queue (a voter's menu and vote, the sysop's listing, a new user queued at its end, a queue of
// one user many times over, a half-done removal finished), against the same session with 10
// entries.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "vote/vote_bbs.h"
#include "vote/vote_record.h"

namespace {

constexpr int kTimeoutMs = 60000;
constexpr std::size_t kQueueBytes = 100'000'000;
constexpr int kBigQueue = static_cast<int>(kQueueBytes / kVoteRecordSize) + 1;
constexpr long kGoalKb = 8 * 1024;

enum class Shape { Distinct, OneUser, HalfDoneRemoval };

// TNUV.DAT of `entries` records written straight to the file, so the bench holds one record.
void WriteQueueFile(const VoteBbs& bbs, int entries, Shape shape) {
  std::ofstream out(bbs.Path("TNUV.DAT"), std::ios::binary | std::ios::trunc);
  std::vector<uint8_t> bytes(kVoteRecordSize);
  for (int i = 0; i < entries; ++i) {
    // Among the first entries, which every pass reads, the menu's too.
    const bool twin = shape == Shape::HalfDoneRemoval && i == 5;
    const int user = shape == Shape::OneUser ? 1000 : 1000 + (twin ? i - 1 : i);
    if (i == 0 || shape != Shape::OneUser) {
      VoteRecord entry = BbsFixture::QueueEntry(static_cast<int16_t>(user),
                                                "Queued User " + std::to_string(user));
      entry.YesVotes = 1;
      entry.VoterCount = 1;
      entry.Voters[0] = static_cast<int16_t>(2000 + user);
      entry.Comments[0] = "A comment that fills a little of the record";
      entry.CommentAuthors[0] = "Voter " + std::to_string(user);
      entry.CommentCount = 1;
      EncodeVoteRecord(entry, bytes);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
}

struct Road {
  const char* name;
  Shape shape;
  int caller;
  int level;
  std::vector<std::string> args;
  const char* ready;  // what the caller sees once the queue has been passed
  const char* keys;   // then typed, to the end of the run
};

// The largest peak of a few runs of the road with `entries` queued; 0 when a run failed.
long PeakKb(VoteBbs& bbs, const Road& road, int entries) {
  long peak = 0;
  for (int i = 0; i < Repeats(3); ++i) {
    WriteQueueFile(bbs, entries, road.shape);
    bbs.WriteCaller(road.caller, road.level);
    BenchChild door = StartChild(DoorBinary(), road.args, bbs.Dir());
    SendKeys(door, "x");
    if (ReadUntil(door, road.ready, kTimeoutMs) < 0) {
      std::fprintf(stderr, "%s with %d entries: no \"%s\"\n", road.name, entries, road.ready);
      KillChild(door);
      return 0;
    }
    SendKeys(door, road.keys);
    ReadToEnd(door, kTimeoutMs);
    rusage usage{};
    if (WaitChild(door, kTimeoutMs, &usage) != 0) {
      const std::size_t shown = std::min<std::size_t>(door.received.size(), 300);
      const std::string tail = door.received.substr(door.received.size() - shown);
      std::fprintf(stderr, "%s with %d entries: the door failed; the caller last got:\n%s\n",
                   road.name, entries, tail.c_str());
      return 0;
    }
    peak = std::max(peak, usage.ru_maxrss);
  }
  return peak;
}

}  // namespace

int main() {
  VoteBbs bbs;
  VoteConfig config = VoteBbs::Config();
  config.YesVotesNeeded = 30000;  // no vote decides anything
  bbs.WriteVoteConfig(config);
  const std::vector<Road> roads = {
      {"a voter's menu and one vote", Shape::Distinct, kVoterUser, kVoterLevel, {}, "P5",
       "1\rnnyn\rQ\r"},
      {"a voter's menu, one user queued many times", Shape::OneUser, kVoterUser, kVoterLevel, {},
       "P5", "Q\r"},
      {"a voter's menu after a half-done removal", Shape::HalfDoneRemoval, kVoterUser,
       kVoterLevel, {}, "P5", "Q\r"},
      {"the sysop's queue listing", Shape::Distinct, kSysopUser, kSysopLevel, {"*"},
       "Remove Which", "Q\rQ\r"},
      {"a new user queued at the end", Shape::Distinct, kNewbieUser, kNewUserLevel, {},
       "ADDEDNUV", "x"},
  };
  for (const Road& road : roads) {
    const long small = PeakKb(bbs, road, 10);
    const long big = PeakKb(bbs, road, kBigQueue);
    PrintRow(std::string("peak memory, 100 MB queue, ") + road.name + " (vs 10 queued)",
             big / 1024.0, "MiB", small / 1024.0, "under 8 MiB", big > 0 && big < kGoalKb);
  }
  return 0;
}
