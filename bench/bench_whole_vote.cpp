// One whole vote (menu choice, card, answers question, vote, comment question, write, the menu
// again) with 1,000, 10,000 and 100,000 queued entries: each size against the one before it,
// and the cost of a record; with 1,000 against `cat TNUV.DAT > /dev/null` of the same queue;
// and the peak resident memory of those sessions against cat's.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "bench_support.h"
#include "vote/vote_bbs.h"
#include "vote/vote_record.h"

namespace {

constexpr int kTimeoutMs = 120000;

struct VoteRun {
  double ms = std::numeric_limits<double>::max();
  long peakRssKb = 0;
};

// The queue written record by record, so that 100,000 entries (670 MB) never sit in memory.
void WriteQueue(const VoteBbs& bbs, int entries) {
  std::ofstream out(bbs.Dir() + "/TNUV.DAT", std::ios::binary | std::ios::trunc);
  std::vector<uint8_t> encoded(kVoteRecordSize);
  for (int i = 0; i < entries; ++i) {
    // User numbers stay within 16 bits; the names keep neighbours from being equal.
    EncodeVoteRecord(BbsFixture::QueueEntry(static_cast<int16_t>(1000 + i % 30000),
                                            "Queued User " + std::to_string(i)),
                     encoded);
    out.write(reinterpret_cast<const char*>(encoded.data()),
              static_cast<std::streamsize>(encoded.size()));
  }
}

// The best of a few votes on the queue as it stands; each votes on the next entry, so every
// run passes over the same records.
VoteRun BestVote(const VoteBbs& bbs, int entries) {
  VoteRun best;
  for (int i = 0; i < Repeats(5); ++i) {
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
    best.peakRssKb = std::max(best.peakRssKb, ChildPeakRssKb(door.pid));
    SendKeys(door, "Q\r");
    WaitChild(door, kTimeoutMs);
    if (end < 0) continue;
    best.ms = std::min(best.ms, (end - start) / 1e6);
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
  WriteQueue(bbs, 1000);
  const VoteRun thousand = BestVote(bbs, 1000);
  const CatRun cat = BestCat(bbs);
  PrintRow("whole vote, 1000 queued (vs cat TNUV.DAT > /dev/null)", thousand.ms, "ms", cat.ms,
           "at most 1.0x cat", thousand.ms <= cat.ms);
  long peakKb = thousand.peakRssKb;
  VoteRun before = thousand;
  int beforeEntries = 1000;
  double firstNsPerRecord = 0;
  for (int entries : {10000, 100000}) {
    WriteQueue(bbs, entries);
    const VoteRun run = BestVote(bbs, entries);
    peakKb = std::max(peakKb, run.peakRssKb);
    // What each further record costs: the growth over the smaller queue, a record at a time.
    const double nsPerRecord = (run.ms - before.ms) * 1e6 / (entries - beforeEntries);
    if (firstNsPerRecord == 0) firstNsPerRecord = nsPerRecord;
    char note[64];
    std::snprintf(note, sizeof note, "%.0f ns a further record", nsPerRecord);
    const bool linear = run.ms <= before.ms * entries / beforeEntries * 1.2 &&
                        nsPerRecord <= std::max(firstNsPerRecord, 1.0) * 1.5;
    PrintRow("whole vote, " + std::to_string(entries) + " queued (vs " +
                 std::to_string(beforeEntries) + ")",
             run.ms, "ms", before.ms, "linear at most", linear, note);
    before = run;
    beforeEntries = entries;
  }
  PrintRow("peak resident memory of a session, up to 100000 queued (vs cat)", peakKb / 1024.0,
           "MiB", cat.maxRssKb / 1024.0, "under 4 MiB", peakKb < 4 * 1024);
  return 0;
}
