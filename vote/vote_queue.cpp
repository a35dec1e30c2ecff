#include "vote/vote_queue.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "vote/decision_writer.h"

namespace {

constexpr int32_t kNotFound = -1;

using RecordBytes = std::vector<uint8_t>;

int ReopenQueue(RecordFile& queue) {
  return OpenRecordFile(queue, kQueueFileName, kVoteRecordSize);
}

// The queue handle, opened on first use; a file that cannot be opened is fatal here.
RecordFile& OpenedQueue(RecordFile& queue) {
  if (!IsOpen(queue)) {
    int error = ReopenQueue(queue);
    if (error != kDosOk) FatalFileError(kQueueFileName, error);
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

// The first record whose UserNumber is `userNumber`. Runs under the caller's lock.
FoundEntry FindEntry(RecordFile& file, int16_t userNumber) {
  FoundEntry found;
  const int32_t count = RecordCount(file);
  for (int32_t i = 0; i < count; ++i) {
    RecordBytes read = ReadBytes(file, i);
    if (DecodeVoteRecord(read).UserNumber == userNumber) {
      found.Record = i;
      found.Bytes = std::move(read);
      return found;
    }
  }
  return found;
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

// The first of two equal neighbours, or kNotFound. Reads a run of records at a time, keeping
// the last one of each run to compare with the next.
int32_t FindTwinRecords(RecordFile& file) {
  constexpr int32_t kRecordsPerRead = 16;
  const int32_t count = RecordCount(file);
  RecordBytes run(kVoteRecordSize * (kRecordsPerRead + 1));
  const auto recordAt = [&](int32_t slot) {
    return run.begin() + static_cast<std::ptrdiff_t>(kVoteRecordSize) * slot;
  };
  for (int32_t first = 0; first < count; first += kRecordsPerRead) {
    const int32_t inRun = std::min(kRecordsPerRead, count - first);
    // Slot 0 holds the record before this run (none for the first run).
    ReadRecord(file, first, std::span(run).subspan(kVoteRecordSize, kVoteRecordSize * inRun));
    for (int32_t k = first == 0 ? 1 : 0; k < inRun; ++k) {
      if (std::equal(recordAt(k), recordAt(k + 1), recordAt(k + 1))) return first + k - 1;
    }
    std::copy(recordAt(inRun), recordAt(inRun + 1), recordAt(0));
  }
  return kNotFound;
}

void CountVote(VoteRecord& entry, char key) {
  switch (std::toupper(static_cast<unsigned char>(key))) {
    case 'Y':
      ++entry.YesVotes;
      break;
    case 'N':
      ++entry.NoVotes;
      break;
    default:
      ++entry.AbstainVotes;
      break;
  }
}

}  // namespace

QueueLock::QueueLock(RecordFile& file) : lock_(file) {
  for (int32_t twin = FindTwinRecords(file); twin != kNotFound; twin = FindTwinRecords(file)) {
    RemoveLocked(file, twin + 1);
  }
}

bool OpenQueueFile(RecordFile& queue) { return ReopenQueue(queue) == kDosOk; }

void CloseQueueFile(RecordFile& queue) { CloseRecordFile(queue); }

int32_t QueueRecordCount(RecordFile& queue) { return RecordCount(OpenedQueue(queue)); }

VoteRecord ReadQueueRecord(RecordFile& queue, int32_t record) {
  return DecodeVoteRecord(ReadBytes(OpenedQueue(queue), record));
}

QueueEntry FindOrAddQueueEntry(RecordFile& queue, int16_t callerNumber,
                               std::string_view userName) {
  QueueEntry result;
  const bool created = !OpenQueueFile(queue);
  if (created) {
    int error = OpenOrCreateRecordFile(queue, kQueueFileName, kVoteRecordSize);
    if (error != kDosOk) FatalFileError(kQueueFileName, error);
  }
  {
    // Search and append under one lock, so that two nodes never queue the same user twice.
    QueueLock lock(queue);
    const FoundEntry found = FindEntry(queue, callerNumber);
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

VoteRecord AddQueueEntry(RecordFile& queue, int16_t callerNumber, std::string_view userName) {
  int error = ReopenQueue(queue);
  if (error != kDosOk) FatalFileError(kQueueFileName, error);
  QueueLock lock(queue);
  return AppendCallerEntry(queue, callerNumber, userName);
}

void RemoveQueueEntry(RecordFile& queue, int16_t record) {
  RecordFile& file = OpenedQueue(queue);
  QueueLock lock(file);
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
  const FoundEntry found = FindEntry(file, userNumber);
  if (found.Record == kNotFound) return false;
  const VoteRecord entry = DecodeVoteRecord(found.Bytes);
  const QueueSettlement settled = settle(entry);
  if (settled.Log) AppendDecision(*settled.Log, entry);
  if (settled.Remove) RemoveLocked(file, found.Record);
  return true;
}

VoteDecision DecideOnCounts(const VoteRecord& entry, const VoteConfig& config) {
  if (entry.NoVotes == config.NoVotesNeeded) return VoteDecision::Delete;
  if (entry.YesVotes == config.YesVotesNeeded) return VoteDecision::Validate;
  return VoteDecision::None;
}

VoteResult RecordVote(RecordFile& queue, const VoteCast& cast, const VoteConfig& config,
                      const BbsSettings& bbs) {
  RecordFile& file = OpenedQueue(queue);
  VoteResult result;
  QueueLock lock(file);
  FoundEntry found = FindEntry(file, cast.UserNumber);
  if (found.Record == kNotFound) {
    result.Outcome = VoteOutcome::EntryGone;
    return result;
  }
  const int32_t record = found.Record;
  RecordBytes& bytes = found.Bytes;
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

  CountVote(entry, cast.Key);
  entry.Voters[entry.VoterCount] = cast.Voter;
  ++entry.VoterCount;
  if (cast.WithComment) {
    if (entry.CommentCount < kMaxComments) {
      entry.Comments[entry.CommentCount] = cast.Comment;
      entry.CommentAuthors[entry.CommentCount] = cast.Author;
      ++entry.CommentCount;
    } else {
      result.CommentDropped = true;
    }
  }
  EncodeVoteRecord(entry, bytes);
  WriteRecord(file, record, bytes);
  result.Outcome = VoteOutcome::Recorded;
  result.YesVotes = entry.YesVotes;
  result.NoVotes = entry.NoVotes;

  const VoteDecision decision = DecideOnCounts(entry, config);
  result.Deleted = decision == VoteDecision::Delete;
  result.Validated = decision == VoteDecision::Validate;
  if (result.Deleted) DeleteUser(bbs, entry.UserNumber);
  if (result.Validated) ValidateUser(bbs, config, entry.UserNumber);
  if (result.Deleted || result.Validated) {
    // Logged before the removal, so that a node killed in between loses no record's content.
    AppendDecision(result.Deleted ? DecisionEvent::Deleted : DecisionEvent::Validated, entry);
    RemoveLocked(file, record);
  }
  result.Entry = entry;
  return result;
}
