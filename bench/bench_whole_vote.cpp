// One whole vote (menu choice, card, answers question, vote, comment question, write, the menu
// again) with 10, 100 and 1,000 queued entries, against the same with 10; and the peak resident
// memory of those sessions against cat's.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "bench_support.h"
#include "vote/vote_bbs.h"

namespace {

constexpr int kTimeoutMs = 60000;

struct VoteRun {
  double ms = std::numeric_limits<double>::max();
  long maxRssKb = 0;
};

std::vector<VoteRecord> Queue(int entries) {
  std::vector<VoteRecord> queue;
  for (int i = 0; i < entries; ++i)
    queue.push_back(BbsFixture::QueueEntry(static_cast<int16_t>(1000 + i),
                                           "Queued User " + std::to_string(i)));
  return queue;
}

VoteRun BestVote(const VoteBbs& bbs, int entries) {
  VoteRun best;
  for (int i = 0; i < Repeats(5); ++i) {
    bbs.WriteQueue(Queue(entries));
    BenchChild door = StartChild(DoorBinary(), {}, bbs.Dir());
    SendKeys(door, "x");
    if (ReadUntil(door, "P5", kTimeoutMs) < 0) {
      std::fprintf(stderr, "no menu with %d entries:\n%s\n", entries, door.received.c_str());
      KillChild(door);
      continue;
    }
    const std::size_t menuEnd = door.received.size();
    const int64_t start = NowNs();
    SendKeys(door, "1\rnyn");
    const int64_t end = ReadUntil(door, "P5", kTimeoutMs, menuEnd);
    SendKeys(door, "Q\r");
    rusage usage{};
    WaitChild(door, kTimeoutMs, &usage);
    if (end < 0) continue;
    best.ms = std::min(best.ms, (end - start) / 1e6);
    best.maxRssKb = std::max(best.maxRssKb, usage.ru_maxrss);
  }
  return best;
}

long CatMaxRssKb(const VoteBbs& bbs) {
  BenchChild cat = StartChild("/bin/cat", {"TNUV.DAT"}, bbs.Dir(), {}, false);
  rusage usage{};
  WaitChild(cat, kTimeoutMs, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  VoteBbs bbs;
  VoteConfig config = VoteBbs::Config();
  config.YesVotesNeeded = 30000;  // no vote decides anything: every run does the same work
  bbs.WriteVoteConfig(config);
  const VoteRun ten = BestVote(bbs, 10);
  long peakKb = ten.maxRssKb;
  for (int entries : {10, 100, 1000}) {
    const VoteRun run = entries == 10 ? ten : BestVote(bbs, entries);
    peakKb = std::max(peakKb, run.maxRssKb);
    const double allowed = ten.ms * entries / 10.0 * 1.2;
    PrintRow("whole vote, " + std::to_string(entries) + " queued (vs 10)", run.ms, "ms", ten.ms,
             "linear at most", run.ms <= std::max(allowed, ten.ms * 1.5));
  }
  const long catKb = CatMaxRssKb(bbs);
  PrintRow("peak resident memory of a session (vs cat)", peakKb / 1024.0, "MiB", catKb / 1024.0,
           "under 8 MiB", peakKb < 8 * 1024);
  return 0;
}
