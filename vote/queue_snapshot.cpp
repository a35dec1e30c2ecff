/*
 * Reads the vote queue for listings and for single look-ups. UnderQueueLock opens the file, holds
 * a QueueLock while a callback reads, then closes the file; the functions after it differ mainly
 * in the callback they give it. Results leave the callback through captured locals, so a caller
 * holds decoded values that another node may outdate once the lock is gone.
 */
#include "vote/queue_snapshot.h"

#include <functional>
#include <span>

#include "platform/files/dos_file.h"
#include "vote/vote_run.h"

namespace {

// Opens TNUV.DAT, runs `read` under its lock and closes the file again.
void UnderQueueLock(const std::function<void(QueueLock&)>& read) {
  RecordFile file;
  const DosResult error = OpenRecordFile(file, kQueueFileName, kVoteRecordSize);
  if (!error.Ok()) FatalFileError(kQueueFileName, error);
  {
    // This inner block ends the lock's life before the file it was built on is closed.
    QueueLock lock(file);
    read(lock);
  }
  CloseRecordFile(file);
}

// Record `record`, when it is a whole record of the file.
std::optional<std::vector<uint8_t>> BytesAt(RecordFile& file, int32_t record) {
  // Positions count from 0: with 3 records, 0 to 2 pass. The -1 that ListQueue works out for an
  // empty file gives nothing.
  if (record < 0 || record >= RecordCount(file)) return std::nullopt;
  std::vector<uint8_t> bytes(kVoteRecordSize);
  ReadRecord(file, record, bytes);
  return bytes;
}

std::optional<VoteRecord> RecordAt(RecordFile& file, int32_t record) {
  const std::optional<std::vector<uint8_t>> bytes = BytesAt(file, record);
  if (!bytes) return std::nullopt;
  return DecodeVoteRecord(*bytes);
}

QueuedEntry EntryFrom(std::span<const uint8_t> bytes) {
  return {DecodeVoteRecord(bytes), ReadDecisionMark(bytes).has_value()};
}

}  // namespace

std::optional<VoteRecord> ListQueue(const QueueVisitor& visit) {
  std::optional<VoteRecord> last;
  UnderQueueLock([&](QueueLock& lock) {
    PassQueue(lock, visit);
    // `visit` may stop early, so the last record it saw need not be the file's last.
    last = RecordAt(lock.File(), RecordCount(lock.File()) - 1);
  });
  return last;
}

std::vector<VoteRecord> ReadQueueSnapshot() {
  // A whole pass: its last record is already in hand, so none is read again.
  std::vector<VoteRecord> records;
  UnderQueueLock([&](QueueLock& lock) {
    PassQueue(lock, [&](int32_t, std::span<const uint8_t> bytes) {
      records.push_back(DecodeVoteRecord(bytes));
      return true;
    });
  });
  return records;
}

std::vector<ListedEntry> ListQueueForCaller(VoteRun& run) {
  std::vector<ListedEntry> listing;
  const std::optional<VoteRecord> last = ListQueue([&](int32_t, std::span<const uint8_t> bytes) {
    listing.push_back({GetField(bytes, VoteRecordField::kUserNumber),
                       GetField(bytes, VoteRecordField::kNewUserName)});
    return true;
  });
  if (last) run.CurrentRecord = *last;
  return listing;
}

std::optional<QueuedEntry> ReadQueueEntry(int16_t userNumber, int32_t likelyRecord) {
  std::optional<QueuedEntry> entry;
  UnderQueueLock([&](QueueLock& lock) {
    const std::optional<std::vector<uint8_t>> likely = BytesAt(lock.File(), likelyRecord);
    // The position is only a hint, because a removal moves later records down. If user 6 was
    // listed at record 4 and an earlier entry has left, record 4 no longer holds user 6 and the
    // pass finds it at 3.
    if (likely && GetField(*likely, VoteRecordField::kUserNumber) == userNumber) {
      entry = EntryFrom(*likely);
      return;
    }
    PassQueue(lock, [&](int32_t, std::span<const uint8_t> bytes) {
      if (GetField(bytes, VoteRecordField::kUserNumber) != userNumber) return true;
      entry = EntryFrom(bytes);
      return false;
    });
  });
  return entry;
}
