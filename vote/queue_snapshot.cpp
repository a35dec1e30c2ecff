#include "vote/queue_snapshot.h"

#include <span>

#include "platform/files/dos_file.h"
#include "vote/vote_run.h"

namespace {

RecordFile OpenQueueForRead() {
  RecordFile file;
  const int error = OpenRecordFile(file, kQueueFileName, kVoteRecordSize);
  if (error != kDosOk) FatalFileError(kQueueFileName, error);
  return file;
}

// Record `record`, when it is a whole record of the file.
std::optional<VoteRecord> RecordAt(RecordFile& file, int32_t record) {
  if (record < 0 || record >= RecordCount(file)) return std::nullopt;
  std::vector<uint8_t> bytes(kVoteRecordSize);
  ReadRecord(file, record, bytes);
  return DecodeVoteRecord(bytes);
}

}  // namespace

std::optional<VoteRecord> ListQueue(const QueueVisitor& visit) {
  RecordFile file = OpenQueueForRead();
  std::optional<VoteRecord> last;
  {
    QueueLock lock(file);
    PassQueue(lock, visit);
    last = RecordAt(file, RecordCount(file) - 1);
  }
  CloseRecordFile(file);
  return last;
}

std::vector<VoteRecord> ReadQueueSnapshot() {
  std::vector<VoteRecord> records;
  ListQueue([&](int32_t, std::span<const uint8_t> bytes) {
    records.push_back(DecodeVoteRecord(bytes));
    return true;
  });
  return records;
}

std::vector<VoteRecord> ListQueueForCaller(VoteRun& run) {
  std::vector<VoteRecord> records = ReadQueueSnapshot();
  if (!records.empty()) run.CurrentRecord = records.back();
  return records;
}

std::optional<VoteRecord> ReadQueueEntry(int16_t userNumber, int32_t likelyRecord) {
  RecordFile file = OpenQueueForRead();
  std::optional<VoteRecord> entry;
  {
    QueueLock lock(file);
    entry = RecordAt(file, likelyRecord);
    if (entry && entry->UserNumber != userNumber) entry.reset();
    if (!entry) {
      PassQueue(lock, [&](int32_t, std::span<const uint8_t> bytes) {
        if (GetField(bytes, VoteRecordField::kUserNumber) != userNumber) return true;
        entry = DecodeVoteRecord(bytes);
        return false;
      });
    }
  }
  CloseRecordFile(file);
  return entry;
}
