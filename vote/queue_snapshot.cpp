#include "vote/queue_snapshot.h"

#include <array>
#include <cstdint>

#include "platform/dos_file.h"
#include "vote/vote_queue.h"
#include "vote/vote_run.h"

std::vector<VoteRecord> ReadQueueSnapshot() {
  RecordFile file;
  const int error = OpenRecordFile(file, kQueueFileName, kVoteRecordSize);
  if (error != kDosOk) FatalFileError(kQueueFileName, error);

  std::vector<VoteRecord> records;
  {
    QueueLock lock(file);
    const int32_t count = RecordCount(file);
    records.reserve(static_cast<std::size_t>(count));
    std::array<uint8_t, kVoteRecordSize> bytes{};
    for (int32_t i = 0; i < count; ++i) {
      ReadRecord(file, i, bytes);
      records.push_back(DecodeVoteRecord(bytes));
    }
  }
  CloseRecordFile(file);
  return records;
}

std::vector<VoteRecord> ListQueueForCaller(VoteRun& run) {
  std::vector<VoteRecord> records = ReadQueueSnapshot();
  if (!records.empty()) run.CurrentRecord = records.back();
  return records;
}
