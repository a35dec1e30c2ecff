#pragma once
// The vote queue TNUV.DAT: one 6708-byte record per queued new user, in the order they were
// queued. The caller opens the queue handle every operation here works on; what an operation
// reads it returns.
//
// Several nodes may use the file at once. Every change (add, remove, vote) re-reads what it
// changes and writes it back under one exclusive lock on the whole file, and no lock is held
// while the caller is asked anything:
// - FindOrAddQueueEntry searches and appends under one lock, so a user is never queued twice.
// - RecordVote finds its entry again by UserNumber (a record number read before the caller's
//   dialogue may be stale), refuses a vote the fresh copy cannot take (entry gone, caller
//   already among its voters, 50 voters full), applies vote and comment to the fresh copy,
//   decides the thresholds on the fresh counts, changes the BBS user files and removes the
//   entry, all before the lock is released. When both thresholds are met at once the user is
//   deleted only (a deleted user is not validated) and the entry removed once.
// - A decision is written into its entry as begun together with the deciding vote
//   (decision_mark.h), and each step on from there is recorded as it is done, so that a node
//   stopped half-way leaves a decision the next one finishes where it stopped: a vote on an
//   entry whose decision is begun finishes it instead (the vote is not recorded), and so do
//   the sysop's tool and the exit hook. No decision is ever begun twice or done twice.
// - A comment beyond the 20th is dropped (the vote still counts) and reported as such.
// - Each user queued, validated, deleted or removed goes to TVOTE.LOG (AppendDecision) under
//   the same lock, before the entry leaves, with the record as it was.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "door/session/wait_polls.h"
#include "platform/files/dos_file.h"
#include "vote/bbs_files.h"
#include "vote/decision_log.h"
#include "vote/decision_mark.h"
#include "vote/vote_cast.h"
#include "vote/vote_config.h"
#include "vote/vote_record.h"

// The exclusive lock for one read or read-modify-write of the queue.
class QueueLock {
 public:
  explicit QueueLock(RecordFile& file) : file_(file), lock_(file, PollWhileLockWaits) {}
  RecordFile& File() { return file_; }

 private:
  RecordFile& file_;
  RecordFileLock lock_;
};

// One record of a pass: its number and its bytes, valid during the call only. False stops the
// pass there.
using QueueVisitor = std::function<bool(int32_t record, std::span<const uint8_t> bytes)>;

// The one pass over the queue under `lock`, many records per read, visiting the whole records
// in order. Where it first meets two equal neighbours it asks the repair rules
// (queue_repair.h) whether they are a half-done removal, finishes it when they are (and logs
// what it did to the debug log), and goes on from there; other damage it leaves for the sysop.
// A change lets the pass run to the end first; a read may stop it early.
void PassQueue(QueueLock& lock, const QueueVisitor& visit);

// (Re)opens TNUV.DAT read/write as `queue`; false when it cannot be opened (a read-only file
// included).
bool OpenQueueFile(RecordFile& queue);
void CloseQueueFile(RecordFile& queue);

// The operations below open `queue` first when it is not open; failure is fatal.

// The whole records of the queue file.
int32_t QueueRecordCount(RecordFile& queue);

struct QueueEntry {
  VoteRecord Entry;
  bool NewlyQueued = false;  // the entry was added just now
};
// The entry of `callerNumber`, added (as `userName`'s) when there is none. A missing TNUV.DAT
// is created, and then closed again.
QueueEntry FindOrAddQueueEntry(RecordFile& queue, int16_t callerNumber,
                               std::string_view userName);
// Deletes record `record`; the records after it move down. Out of range: nothing happens.
void RemoveQueueEntry(RecordFile& queue, int16_t record);
// Deletes the entry of `userNumber` wherever it now stands; false when there is none.
bool RemoveQueueUser(RecordFile& queue, int16_t userNumber);
// What becomes of an entry handed to SettleQueueUser.
struct QueueSettlement {
  bool Remove = false;
  std::optional<DecisionEvent> Log;  // appended to TVOTE.LOG before the removal
};
// Under one queue lock: finds the entry of `userNumber`, hands its fresh copy to `settle` and
// does what that returns. False when there is no such entry.
bool SettleQueueUser(RecordFile& queue, int16_t userNumber,
                     const std::function<QueueSettlement(const VoteRecord&)>& settle);

// A threshold some entry can meet: 1 to 50 votes (an entry holds at most 50 voters).
bool ThresholdReachable(int16_t needed);
// How a count meets its threshold: Equal right after a vote (one past it does not trigger
// again); AtOrPast for an entry looked at later, when both thresholds are reachable.
enum class ThresholdReach { Equal, AtOrPast };
// What the counts decide under the thresholds of `config`: no votes first, so a user who
// meets both thresholds is deleted only.
VoteDecision DecideOnCounts(const VoteRecord& entry, const VoteConfig& config,
                            ThresholdReach reach = ThresholdReach::Equal);

// Chooses the decision to carry out on the fresh entry, whose record shows `begun` when a
// decision on it was begun already (then only that one can be finished); None leaves it.
using DecisionChoice =
    std::function<VoteDecision(const VoteRecord& entry, const std::optional<DecisionMark>& begun)>;

struct SettledDecision {
  bool Found = false;                      // the user has an entry
  std::optional<DecisionMark> Begun;       // the mark its record showed
  VoteDecision Done = VoteDecision::None;  // carried out now; None: nothing changed
  VoteRecord Entry;                        // as it was found
};

// Under one queue lock: finds the entry of `userNumber` and carries out what `choose` names,
// begun first when the record shows no decision, then from the step the record shows: the
// user files (in bbs.DataPath) changed once, the decision logged, the entry removed.
SettledDecision SettleDecision(RecordFile& queue, int16_t userNumber, const VoteConfig& config,
                               const BbsSettings& bbs, const DecisionChoice& choose);
// SettleDecision for a decision the entry's record shows begun; true when one was finished.
bool FinishBegunDecision(RecordFile& queue, int16_t userNumber, const VoteConfig& config,
                         const BbsSettings& bbs);

enum class VoteOutcome {
  Recorded,      // the vote is on disk
  EntryGone,     // the entry has left the queue meanwhile, or its decision was begun and has
                 // been finished now; nothing recorded
  AlreadyVoted,  // the caller is already among its voters; nothing recorded
  VotersFull,    // 50 voters stored; nothing recorded
};

struct VoteResult {
  VoteOutcome Outcome = VoteOutcome::EntryGone;
  int16_t YesVotes = 0;  // the fresh counts after the vote
  int16_t NoVotes = 0;
  bool Deleted = false;         // no votes reached NoVotesNeeded: user deleted, entry removed
  bool Validated = false;       // yes votes reached YesVotesNeeded: user validated, entry removed
  bool CommentDropped = false;  // a comment was given but 20 are stored already
  VoteRecord Entry;  // Recorded: the entry as written (also when it was then removed)
};

// Records one vote under one lock, as described above: the thresholds are `config`'s, the
// BBS user files those in bbs.DataPath.
VoteResult RecordVote(RecordFile& queue, const VoteCast& cast, const VoteConfig& config,
                      const BbsSettings& bbs);
