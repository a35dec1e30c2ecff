// One whole vote (menu choice, card, answers question, vote, comment question, write, the menu
// again) with 10, 100 and 1,000 queued entries, against the same with 10, and with 1,000 against
// `cat TNUV.DAT > /dev/null` of the same queue; and the peak resident memory of those sessions
// against cat's.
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

struct CatRun {
  double ms = std::numeric_limits<double>::max();
  long maxRssKb = 0;
};

// cat of the queue as it stands, the best of a few runs (the first also warms the page cache).
CatRun BestCat(const VoteBbs& bbs) {
  CatRun best;
  for (int i = 0; i < Repeats(5) + 1; ++i) {
    rusage usage{};
    best.ms = std::min(best.ms, RunToEndMs("/bin/cat", {"TNUV.DAT"}, bbs.Dir(), &usage));
    best.maxRssKb = std::max(best.maxRssKb, usage.ru_maxrss);
  }
  return best;
}

}  // namespace

int main() {
  VoteBbs bbs;
  VoteConfig config = VoteBbs::Config();
  config.YesVotesNeeded = 30000;  // no vote decides anything: every run does the same work
  bbs.WriteVoteConfig(config);
  const VoteRun ten = BestVote(bbs, 10);
  long peakKb = ten.maxRssKb;
  VoteRun thousand;
  for (int entries : {10, 100, 1000}) {
    const VoteRun run = entries == 10 ? ten : BestVote(bbs, entries);
    peakKb = std::max(peakKb, run.maxRssKb);
    const double allowed = ten.ms * entries / 10.0 * 1.2;
    PrintRow("whole vote, " + std::to_string(entries) + " queued (vs 10)", run.ms, "ms", ten.ms,
             "linear at most", run.ms <= std::max(allowed, ten.ms * 1.5));
    if (entries == 1000) thousand = run;
  }
  // The queue of the last runs: 1,000 entries, one vote more on the first.
  const CatRun cat = BestCat(bbs);
  PrintRow("whole vote, 1000 queued (vs cat TNUV.DAT > /dev/null)", thousand.ms, "ms", cat.ms,
           "at most 1.0x cat", thousand.ms <= cat.ms);
  PrintRow("peak resident memory of a session (vs cat)", peakKb / 1024.0, "MiB",
           cat.maxRssKb / 1024.0, "under 4 MiB", peakKb < 4 * 1024);
  return 0;
}
