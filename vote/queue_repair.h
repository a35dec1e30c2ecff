#pragma once
// What a damaged vote queue is and how it is mended: the one set of rules, decided by
// PlanQueueRepair on the file's bytes and carried out by ApplyQueueRepair. The door and
// `tvotecfg check --repair` both use them.
//
// A sound TNUV.DAT holds whole 6708-byte records, at most one entry per user, and in each
// entry 0 to 20 comments and VoterCount = yes + no + abstain, 0 to 50. The file keeps no
// record of which voter gave which vote, so nothing is mended that would lose or invent a
// vote; whatever else is wrong is left for the sysop (tvotecfg check reports it). The rules,
// in the order they are applied:
// 1. A part-record at the end (a write cut short): when its counts, comments and voters are
//    whole, what is missing lies in the room of the texts after them and zero bytes make it
//    whole; otherwise it is cut off.
// 2. A half-done removal: a removal moves the records after the entry down one by one and
//    then cuts the file, so a node killed in between leaves exactly one record twice, side by
//    side and byte for byte, and nothing else; the second copy is dropped. Only a file with
//    exactly one such pair is a half-done removal: a run of three or more equal records, or
//    two pairs, is one user queued several times (other damage, rule 5).
// 3. A comment count outside 0 to 20 is set to the comments stored (up to the last one with a
//    text or an author), so none is hidden and no empty one is shown.
// 4. A voter count that differs from yes + no + abstain is set to that sum when exactly that
//    many voters are stored and the rest of the voter table is empty.
// 5. Entries of the same user are merged into the first when their voters are disjoint (the
//    counts are then the sums) or when they hold the very same votes (a copy is dropped);
//    voters and comments are unioned, and nothing is merged past 50 voters or 20 comments.
// The door applies rule 2 alone, and only when its pass over the queue meets two equal
// neighbours (RepairScope::HalfDoneRemoval); it writes what it did to the debug log.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "vote/vote_record.h"

using RecordBytes = std::vector<uint8_t>;

enum class RepairScope {
  HalfDoneRemoval,  // rule 2 only: what the door may mend on its own
  Everything,       // rules 1 to 5: tvotecfg check --repair
};

struct QueueRepair {
  std::vector<RecordBytes> Records;  // the queue after mending, in file order, all whole
  std::vector<std::string> Done;     // each change in words; empty: nothing to mend
  RecordBytes Cut;                   // the part-record rule 1 cuts off, for the caller to keep
};

// `records` are the whole records of TNUV.DAT in file order, `tail` the bytes after them.
QueueRepair PlanQueueRepair(const std::vector<RecordBytes>& records,
                            std::span<const uint8_t> tail, RepairScope scope);

// Writes the plan over `before` (the records it was planned on) under the caller's lock: each
// record that changed, in file order, then the file cut after the last one. A record that
// moves down overwrites the one before it only after that one has moved, as a removal does.
void ApplyQueueRepair(RecordFile& file, const std::vector<RecordBytes>& before,
                      const QueueRepair& plan);

// ---- The rules' parts, which the sysop's audit also reports by ----

// Rule 2 over records handed in file order, one at a time, so that a pass need hold only the
// one before: the position of the second record of the file's only pair of equal neighbours.
class HalfDoneRemovalSearch {
 public:
  // `first` is the position of the first record handed in; the records before it hold no pair.
  explicit HalfDoneRemovalSearch(std::size_t first = 0) : next_(first) {}
  // False once a second pair shows there is none: nothing more need be handed in.
  bool Take(std::span<const uint8_t> record);
  std::optional<std::size_t> Twin() const;

 private:
  RecordBytes previous_;
  std::size_t next_;  // the position of the record handed in next
  int pairs_ = 0;
  std::size_t twin_ = 0;
};
// What dropping the twin at `position` (its bytes) did, in words.
std::string HalfDoneRemovalNote(std::size_t position, std::span<const uint8_t> twin);

// The counts as stored; decoding bounds them, and an audit must see the stored values.
struct StoredCounts {
  int yes, no, abstain, voters, comments;
};
StoredCounts CountsOf(std::span<const uint8_t> bytes);
std::vector<int16_t> StoredVoters(const VoteRecord& entry);
int StoredComments(const VoteRecord& entry);  // rule 3
bool HasRepeatedVoter(const VoteRecord& entry);
// Rule 4: the voter count the stored table decides, when there is one.
std::optional<int> DerivableVoterCount(std::span<const uint8_t> bytes);
// The positions (from 0) of each user's entries.
std::map<int16_t, std::vector<std::size_t>> EntriesByUser(const std::vector<RecordBytes>& records);
// "1, 4 and 6": positions counted from 1.
std::string PositionList(const std::vector<std::size_t>& positions);
// Rule 5: the entries at `positions` (one user's) merged into one, or nothing when that cannot
// be done honestly.
std::optional<VoteRecord> MergeEntries(const std::vector<RecordBytes>& records,
                                       const std::vector<std::size_t>& positions);
// Rule 1: the part-record at the end of the file, judged.
struct QueueTail {
  bool pad = false;
  RecordBytes record;     // padded to a whole record when `pad`
  std::string what;       // the entry in words, as far as its bytes tell
  bool textsCut = false;  // padding ends a text that was longer
};
QueueTail JudgeQueueTail(std::span<const uint8_t> tail, std::size_t entryNumber);
// "queue entry 3 (Nora Newbie, user #6)", `index` counted from 0.
std::string EntryLabel(std::size_t index, const VoteRecord& entry);
