#include "vote/vote_queue.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "door/session/debug_log.h"
#include "platform/files/dos_file.h"
#include "vote/decision_writer.h"
#include "vote/queue_repair.h"

namespace {

constexpr int32_t kNotFound = -1;
// 16 records are about 100 KiB: few reads for a long queue, little memory for a short one.
constexpr int32_t kRecordsPerRead = 16;


DosResult ReopenQueue(RecordFile& queue) {
  return OpenRecordFile(queue, kQueueFileName, kVoteRecordSize);
}

// The queue handle, opened on first use; a file that cannot be opened is fatal here.
RecordFile& OpenedQueue(RecordFile& queue) {
  if (!IsOpen(queue)) {
    const DosResult error = ReopenQueue(queue);
    if (!error.Ok()) FatalFileError(kQueueFileName, error);
  }
  return queue;
}

RecordBytes ReadBytes(RecordFile& file, int32_t record) {
  RecordBytes bytes(kVoteRecordSize);
  ReadRecord(file, record, bytes);
  return bytes;
}

struct FoundEntry {
  int32_t Record = kNotFound;
  RecordBytes Bytes;
};

// The first entry of `userNumber`, found by one whole pass (which finishes a half-done
// removal anywhere in the file before the caller changes it). Runs under the caller's lock.
FoundEntry FindEntry(QueueLock& lock, int16_t userNumber) {
  FoundEntry found;
  PassQueue(lock, [&](int32_t record, std::span<const uint8_t> bytes) {
    if (found.Record == kNotFound && GetField(bytes, VoteRecordField::kUserNumber) == userNumber) {
      found.Record = record;
      found.Bytes.assign(bytes.begin(), bytes.end());
    }
    return true;
  });
  return found;
}

// A pass that only finishes a half-done removal, before a change that needs no entry.
void FinishRemoval(QueueLock& lock) {
  PassQueue(lock, [](int32_t, std::span<const uint8_t>) { return true; });
}

// Appends a fresh entry for the caller after the last whole record (a trailing part of a
// record is overwritten) and returns it. Runs under the caller's lock.
VoteRecord AppendCallerEntry(RecordFile& file, int16_t callerNumber, std::string_view userName) {
  VoteRecord entry;
  entry.UserNumber = callerNumber;
  entry.NewUserName = userName;
  RecordBytes bytes(kVoteRecordSize);
  EncodeVoteRecord(entry, bytes);
  WriteRecord(file, RecordCount(file), bytes);
  AppendDecision(DecisionEvent::Queued, entry);
  return entry;
}

// Moves the records after `record` down by one and cuts the last. Runs under the caller's lock.
void RemoveLocked(RecordFile& file, int32_t record) {
  const int32_t count = RecordCount(file);
  if (record < 0 || record > count - 1) return;
  for (int32_t k = record; k < count - 1; ++k) {
    RecordBytes moved = ReadBytes(file, k + 1);
    WriteRecord(file, k, moved);  // moved as read, bytes after the texts included
  }
  TruncateRecords(file, count - 1);
}

// The half-done removal rule (queue_repair.h) on the whole file, applied when it holds; what it
// did, or the damage it left for the sysop, goes to the debug log. `pairAt` is the first of the
// first equal neighbours the pass met: the records before it are looked at no more. The file
// is read a run at a time, so a queue of any length takes little memory. Runs under the
// caller's lock.
void FinishHalfDoneRemoval(RecordFile& file, int32_t pairAt) {
  const int32_t count = RecordCount(file);
  HalfDoneRemovalSearch search(static_cast<std::size_t>(pairAt));
  RecordBytes run(kVoteRecordSize * kRecordsPerRead);
  for (int32_t next = pairAt; next < count;) {
    const int32_t inRun = std::min(kRecordsPerRead, count - next);
    ReadRecord(file, next, std::span(run).subspan(0, kVoteRecordSize * static_cast<std::size_t>(inRun)));
    bool more = true;
    for (int32_t k = 0; k < inRun && more; ++k) {
      more = search.Take(std::span<const uint8_t>(run).subspan(
          kVoteRecordSize * static_cast<std::size_t>(k), kVoteRecordSize));
    }
    if (!more) break;
    next += inRun;
  }
  const std::optional<std::size_t> twin = search.Twin();
  if (!twin) {
    WriteDebug(std::string(kQueueFileName) +
               ": equal neighbouring records that are no half-done removal, left as they are "
               "(tvotecfg check --repair mends them)");
    return;
  }
  const auto twinRecord = static_cast<int32_t>(*twin);
  const RecordBytes bytes = ReadBytes(file, twinRecord);
  RemoveLocked(file, twinRecord);
  WriteDebug(std::string(kQueueFileName) + ": " + HalfDoneRemovalNote(*twin, bytes));
}

// Carries out the decision `mark` names on the entry at `record` (its bytes `bytes`) from the
// step the mark shows, recording each step in the entry as it is done: the user files, the
// log line, then the removal, which takes the mark with the entry. An entry whose name leaves no room for the mark is decided
// all the same. Runs under the caller's lock.
void CarryOutDecision(RecordFile& file, int32_t record, RecordBytes& bytes, DecisionMark mark,
                      const VoteConfig& config, const BbsSettings& bbs) {
  const VoteRecord entry = DecodeVoteRecord(bytes);
  const auto advance = [&](DecisionStep step) {
    mark.Step = step;
    if (WriteDecisionMark(bytes, mark)) WriteRecord(file, record, bytes);
  };
  if (mark.Step < DecisionStep::UserFilesDone) {
    if (mark.Kind == VoteDecision::Delete) {
      DeleteUser(bbs, entry.UserNumber);  // marking again changes nothing
    } else {
      ValidateUser(bbs, config, entry.UserNumber, [&](const AddedFields& read) {
        // The values it adds to are on disk before USERS.DAT is written, so that a node killed
        // in between is followed by one that adds to them, not to its own sums.
        if (mark.Step == DecisionStep::Begun) {
          mark.Before = read;
          advance(DecisionStep::Validating);
        }
        return mark.Before;
      });
    }
    advance(DecisionStep::UserFilesDone);
  }
  if (mark.Step < DecisionStep::Logged) {
    // Logged before the removal, so that a node killed in between loses no record's content.
    AppendDecision(
        mark.Kind == VoteDecision::Delete ? DecisionEvent::Deleted : DecisionEvent::Validated, entry);
    advance(DecisionStep::Logged);
  }
  RemoveLocked(file, record);
}

}  // namespace

void PassQueue(QueueLock& lock, const QueueVisitor& visit) {
  RecordFile& file = lock.File();
  int32_t count = RecordCount(file);
  // Slot 0 holds the record before the run in slots 1 to kRecordsPerRead.
  RecordBytes run(kVoteRecordSize * (kRecordsPerRead + 1));
  const auto slot = [&](int32_t k) {
    return std::span<const uint8_t>(run).subspan(kVoteRecordSize * static_cast<std::size_t>(k),
                                                 kVoteRecordSize);
  };
  const auto keepAsPrevious = [&](int32_t k) {
    if (k > 0) std::copy(slot(k).begin(), slot(k).end(), run.begin());
  };
  bool judged = false;       // equal neighbours met and the repair rules asked once
  int32_t next = 0;          // the first record not yet read
  while (next < count) {
    const int32_t inRun = std::min(kRecordsPerRead, count - next);
    const std::size_t runBytes = kVoteRecordSize * static_cast<std::size_t>(inRun);
    ReadRecord(file, next, std::span(run).subspan(kVoteRecordSize, runBytes));
    int32_t k = 1;
    for (; k <= inRun; ++k) {
      const int32_t record = next + k - 1;
      if (!judged && record > 0 && std::ranges::equal(slot(k - 1), slot(k))) break;
      if (!visit(record, slot(k))) return;
    }
    if (k <= inRun) {
      // Two equal neighbours: the rules say whether they are a half-done removal to finish.
      // Either way the pass goes on from the second of them, which then holds what follows.
      judged = true;
      FinishHalfDoneRemoval(file, next + k - 2);
      count = RecordCount(file);
      keepAsPrevious(k - 1);
      next += k - 1;
      continue;
    }
    keepAsPrevious(inRun);
    next += inRun;
  }
}

bool OpenQueueFile(RecordFile& queue) { return ReopenQueue(queue) == kDosOk; }

void CloseQueueFile(RecordFile& queue) { CloseRecordFile(queue); }

int32_t QueueRecordCount(RecordFile& queue) { return RecordCount(OpenedQueue(queue)); }

QueueEntry FindOrAddQueueEntry(RecordFile& queue, int16_t callerNumber,
                               std::string_view userName) {
  QueueEntry result;
  const bool created = !OpenQueueFile(queue);
  if (created) {
    const DosResult error = OpenOrCreateRecordFile(queue, kQueueFileName, kVoteRecordSize);
    if (!error.Ok()) FatalFileError(kQueueFileName, error);
  }
  {
    // Search and append under one lock, so that two nodes never queue the same user twice.
    QueueLock lock(queue);
    const FoundEntry found = FindEntry(lock, callerNumber);
    if (found.Record != kNotFound) {
      result.Entry = DecodeVoteRecord(found.Bytes);
      return result;
    }
    result.Entry = AppendCallerEntry(queue, callerNumber, userName);
    result.NewlyQueued = true;
  }
  if (created) CloseQueueFile(queue);
  return result;
}

void RemoveQueueEntry(RecordFile& queue, int16_t record) {
  RecordFile& file = OpenedQueue(queue);
  QueueLock lock(file);
  FinishRemoval(lock);
  if (record >= 0 && record < RecordCount(file)) {
    AppendDecision(DecisionEvent::Removed, DecodeVoteRecord(ReadBytes(file, record)));
  }
  RemoveLocked(file, record);
}

bool RemoveQueueUser(RecordFile& queue, int16_t userNumber) {
  return SettleQueueUser(queue, userNumber, [](const VoteRecord&) {
    return QueueSettlement{true, DecisionEvent::Removed};
  });
}

bool SettleQueueUser(RecordFile& queue, int16_t userNumber,
                     const std::function<QueueSettlement(const VoteRecord&)>& settle) {
  RecordFile& file = OpenedQueue(queue);
  QueueLock lock(file);
  const FoundEntry found = FindEntry(lock, userNumber);
  if (found.Record == kNotFound) return false;
  const VoteRecord entry = DecodeVoteRecord(found.Bytes);
  const QueueSettlement settled = settle(entry);
  if (settled.Log) AppendDecision(*settled.Log, entry);
  if (settled.Remove) RemoveLocked(file, found.Record);
  return true;
}

bool ThresholdReachable(int16_t needed) { return needed >= 1 && needed <= kMaxVoters; }

VoteDecision DecideOnCounts(const VoteRecord& entry, const VoteConfig& config,
                            ThresholdReach reach) {
  const bool atOrPast = reach == ThresholdReach::AtOrPast;
  if (atOrPast &&
      !(ThresholdReachable(config.NoVotesNeeded) && ThresholdReachable(config.YesVotesNeeded))) {
    return VoteDecision::None;
  }
  const auto meets = [&](int16_t count, int16_t needed) {
    return atOrPast ? count >= needed : count == needed;
  };
  if (meets(entry.NoVotes, config.NoVotesNeeded)) return VoteDecision::Delete;
  if (meets(entry.YesVotes, config.YesVotesNeeded)) return VoteDecision::Validate;
  return VoteDecision::None;
}

SettledDecision SettleDecision(RecordFile& queue, int16_t userNumber, const VoteConfig& config,
                               const BbsSettings& bbs, const DecisionChoice& choose) {
  RecordFile& file = OpenedQueue(queue);
  SettledDecision settled;
  QueueLock lock(file);
  FoundEntry found = FindEntry(lock, userNumber);
  if (found.Record == kNotFound) return settled;
  settled.Found = true;
  settled.Entry = DecodeVoteRecord(found.Bytes);
  settled.Begun = ReadDecisionMark(found.Bytes);
  const VoteDecision chosen = choose(settled.Entry, settled.Begun);
  if (chosen == VoteDecision::None) return settled;
  const DecisionMark mark = settled.Begun.value_or(DecisionMark{chosen, DecisionStep::Begun, {}});
  if (!settled.Begun && WriteDecisionMark(found.Bytes, mark)) {
    WriteRecord(file, found.Record, found.Bytes);
  }
  CarryOutDecision(file, found.Record, found.Bytes, mark, config, bbs);
  settled.Done = mark.Kind;
  return settled;
}

bool FinishBegunDecision(RecordFile& queue, int16_t userNumber, const VoteConfig& config,
                         const BbsSettings& bbs) {
  const DecisionChoice begunOnly = [](const VoteRecord&, const std::optional<DecisionMark>& begun) {
    return begun ? begun->Kind : VoteDecision::None;
  };
  return SettleDecision(queue, userNumber, config, bbs, begunOnly).Done != VoteDecision::None;
}

VoteResult RecordVote(RecordFile& queue, const VoteCast& cast, const VoteConfig& config,
                      const BbsSettings& bbs) {
  RecordFile& file = OpenedQueue(queue);
  VoteResult result;
  QueueLock lock(file);
  FoundEntry found = FindEntry(lock, cast.UserNumber);
  if (found.Record == kNotFound) {
    result.Outcome = VoteOutcome::EntryGone;
    return result;
  }
  const int32_t record = found.Record;
  RecordBytes& bytes = found.Bytes;
  if (const std::optional<DecisionMark> begun = ReadDecisionMark(bytes)) {
    // Decided already by a node that stopped half-way: only what is left is done.
    CarryOutDecision(file, record, bytes, *begun, config, bbs);
    return result;
  }
  VoteRecord entry = DecodeVoteRecord(bytes);
  result.YesVotes = entry.YesVotes;
  result.NoVotes = entry.NoVotes;
  if (HasVoted(entry, cast.Voter)) {
    result.Outcome = VoteOutcome::AlreadyVoted;
    return result;
  }
  if (entry.VoterCount >= kMaxVoters) {
    result.Outcome = VoteOutcome::VotersFull;
    return result;
  }

  result.CommentDropped = !ApplyVote(entry, cast);
  EncodeVoteRecord(entry, bytes);
  const VoteDecision decision = DecideOnCounts(entry, config);
  const DecisionMark mark{decision, DecisionStep::Begun, {}};
  // The deciding vote and its decision begun are one write.
  if (decision != VoteDecision::None) WriteDecisionMark(bytes, mark);
  WriteRecord(file, record, bytes);
  result.Outcome = VoteOutcome::Recorded;
  result.YesVotes = entry.YesVotes;
  result.NoVotes = entry.NoVotes;
  result.Entry = entry;
  result.Deleted = decision == VoteDecision::Delete;
  result.Validated = decision == VoteDecision::Validate;
  if (decision != VoteDecision::None) CarryOutDecision(file, record, bytes, mark, config, bbs);
  return result;
}
