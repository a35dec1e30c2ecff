#include "vote/vote_queue.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>
#include <vector>

#include "door/session/door_session.h"
#include "platform/dos_file.h"
#include "vote/bbs_files.h"
#include "vote/decision_writer.h"
#include "vote/run_state.h"
#include "vote/vote_config.h"

namespace {

constexpr int32_t kNotFound = -1;

RecordFile queueFile;

using RecordBytes = std::vector<uint8_t>;

int ReopenQueue() { return OpenRecordFile(queueFile, kQueueFileName, kVoteRecordSize); }

// The run's queue handle, opened on first use; a file that cannot be opened is fatal here.
RecordFile& OpenedQueue() {
  if (!IsOpen(queueFile)) {
    int error = ReopenQueue();
    if (error != kDosOk) FatalFileError(kQueueFileName, error);
  }
  return queueFile;
}

RecordBytes ReadBytes(RecordFile& file, int32_t record) {
  RecordBytes bytes(kVoteRecordSize);
  ReadRecord(file, record, bytes);
  return bytes;
}

// The first record whose UserNumber is `userNumber`, read into CurrentRecord (and `bytes`
// when given), or kNotFound. Runs under the caller's lock.
int32_t FindEntry(RecordFile& file, int16_t userNumber, RecordBytes* bytes = nullptr) {
  const int32_t count = RecordCount(file);
  for (int32_t i = 0; i < count; ++i) {
    RecordBytes read = ReadBytes(file, i);
    CurrentRecord = DecodeVoteRecord(read);
    if (CurrentRecord.UserNumber == userNumber) {
      if (bytes != nullptr) *bytes = std::move(read);
      return i;
    }
  }
  return kNotFound;
}

// Appends a fresh entry for the caller after the last whole record (a trailing part of a
// record is overwritten). Runs under the caller's lock.
void AppendCallerEntry(RecordFile& file) {
  CurrentRecord = VoteRecord{};
  CurrentRecord.UserNumber = CallerNumber;
  CurrentRecord.NewUserName = Session.UserName.str();
  RecordBytes bytes(kVoteRecordSize);
  EncodeVoteRecord(CurrentRecord, bytes);
  WriteRecord(file, RecordCount(file), bytes);
  NewlyQueued = true;
  AppendDecision(DecisionEvent::Queued, CurrentRecord);
}

// Moves the records after `record` down by one and cuts the last. Runs under the caller's lock.
void RemoveLocked(RecordFile& file, int32_t record) {
  const int32_t count = RecordCount(file);
  if (record < 0 || record > count - 1) return;
  for (int32_t k = record; k < count - 1; ++k) {
    RecordBytes moved = ReadBytes(file, k + 1);
    CurrentRecord = DecodeVoteRecord(moved);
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
  const VoteRecord current = CurrentRecord;
  for (int32_t twin = FindTwinRecords(file); twin != kNotFound; twin = FindTwinRecords(file)) {
    RemoveLocked(file, twin + 1);
  }
  CurrentRecord = current;
}

bool OpenQueueFile() { return ReopenQueue() == kDosOk; }

void CloseQueueFile() { CloseRecordFile(queueFile); }

bool QueueFileOpen() { return IsOpen(queueFile); }

int32_t QueueRecordCount() { return RecordCount(OpenedQueue()); }

void ReadQueueRecord(int32_t record) {
  CurrentRecord = DecodeVoteRecord(ReadBytes(OpenedQueue(), record));
}

void FindOrAddQueueEntry() {
  NewlyQueued = false;
  const bool created = !OpenQueueFile();
  if (created) {
    int error = OpenOrCreateRecordFile(queueFile, kQueueFileName, kVoteRecordSize);
    if (error != kDosOk) FatalFileError(kQueueFileName, error);
  }
  {
    // Search and append under one lock, so that two nodes never queue the same user twice.
    QueueLock lock(queueFile);
    if (FindEntry(queueFile, CallerNumber) != kNotFound) return;
    AppendCallerEntry(queueFile);
  }
  if (created) CloseQueueFile();
}

void AddQueueEntry() {
  int error = ReopenQueue();
  if (error != kDosOk) FatalFileError(kQueueFileName, error);
  QueueLock lock(queueFile);
  AppendCallerEntry(queueFile);
}

void RemoveQueueEntry(int16_t record) {
  RecordFile& file = OpenedQueue();
  QueueLock lock(file);
  if (record >= 0 && record < RecordCount(file)) {
    AppendDecision(DecisionEvent::Removed, DecodeVoteRecord(ReadBytes(file, record)));
  }
  RemoveLocked(file, record);
}

bool RemoveQueueUser(int16_t userNumber) {
  return SettleQueueUser(userNumber, [](const VoteRecord&) {
    return QueueSettlement{true, DecisionEvent::Removed};
  });
}

bool SettleQueueUser(int16_t userNumber,
                     const std::function<QueueSettlement(const VoteRecord&)>& settle) {
  RecordFile& file = OpenedQueue();
  QueueLock lock(file);
  int32_t record = FindEntry(file, userNumber);
  if (record == kNotFound) return false;
  const VoteRecord entry = CurrentRecord;
  const QueueSettlement settled = settle(entry);
  if (settled.Log) AppendDecision(*settled.Log, entry);
  if (settled.Remove) RemoveLocked(file, record);
  return true;
}

VoteDecision DecideOnCounts(const VoteRecord& entry) {
  if (entry.NoVotes == Config.NoVotesNeeded) return VoteDecision::Delete;
  if (entry.YesVotes == Config.YesVotesNeeded) return VoteDecision::Validate;
  return VoteDecision::None;
}

VoteResult RecordVote(const VoteCast& cast) {
  RecordFile& file = OpenedQueue();
  VoteResult result;
  QueueLock lock(file);
  RecordBytes bytes;
  const int32_t record = FindEntry(file, cast.UserNumber, &bytes);
  if (record == kNotFound) {
    result.Outcome = VoteOutcome::EntryGone;
    return result;
  }
  VoteRecord entry = CurrentRecord;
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

  const VoteDecision decision = DecideOnCounts(entry);
  result.Deleted = decision == VoteDecision::Delete;
  result.Validated = decision == VoteDecision::Validate;
  if (result.Deleted) DeleteUser(entry.UserNumber);
  if (result.Validated) ValidateUser(entry.UserNumber);
  if (result.Deleted || result.Validated) {
    // Logged before the removal, so that a node killed in between loses no record's content.
    AppendDecision(result.Deleted ? DecisionEvent::Deleted : DecisionEvent::Validated, entry);
    RemoveLocked(file, record);
  }
  CurrentRecord = entry;
  return result;
}
