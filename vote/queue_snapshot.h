#pragma once
// The vote queue as it stands at one moment, read in one pass under the queue lock, for
// listings and the vote dialogue, which must not trip over another node removing entries
// between counting the records and reading them. A file that cannot be opened is a fatal file
// error.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vote/vote_queue.h"
#include "vote/vote_record.h"

struct VoteRun;

// Passes the queue under its lock until `visit` stops (PassQueue); returns the last record of
// the file (read by itself after the pass), which the prompt codes after a
// listing show; nothing for an empty queue.
std::optional<VoteRecord> ListQueue(const QueueVisitor& visit);

// Every whole record of TNUV.DAT, read in one pass under the lock (PassQueue).
std::vector<VoteRecord> ReadQueueSnapshot();

// One line of a listing: the entry's key and its name, all a listing keeps of a record.
struct ListedEntry {
  int16_t UserNumber = 0;
  std::string Name;
};

// The entries of a listing the caller is shown, in one pass under the lock: the prompt codes
// then show its last entry (an empty queue leaves the run's CurrentRecord as it was).
std::vector<ListedEntry> ListQueueForCaller(VoteRun& run);

struct QueuedEntry {
  VoteRecord Entry;
  bool DecisionBegun = false;  // its record shows a decision begun (decision_mark.h)
};
// The entry of `userNumber` as it stands now, or nothing when it has left the queue. It is
// looked for at `likelyRecord` first (where a listing saw it) and only then by a pass.
std::optional<QueuedEntry> ReadQueueEntry(int16_t userNumber, int32_t likelyRecord);
