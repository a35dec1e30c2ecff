#include "platform/dos_file.h"

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd(other.fd), name(std::move(other.name)), recordSize(other.recordSize) {
  other.fd = -1;
}
RecordFile& RecordFile::operator=(RecordFile&&) noexcept { return *this; }
RecordFile::~RecordFile() {}
int OpenRecordFile(RecordFile&, std::string_view, std::size_t) { return kDosFileNotFound; }
int CreateRecordFile(RecordFile&, std::string_view, std::size_t) { return kDosFileNotFound; }
void CloseRecordFile(RecordFile&) {}
bool IsOpen(const RecordFile& file) { return file.fd >= 0; }
int32_t RecordCount(RecordFile&) { return 0; }
void ReadRecord(RecordFile&, int32_t, std::span<uint8_t>) {}
void WriteRecord(RecordFile&, int32_t, std::span<const uint8_t>) {}
void TruncateRecords(RecordFile&, int32_t) {}
RecordFileLock::RecordFileLock(RecordFile& file) : file_(file) {}
RecordFileLock::~RecordFileLock() {}
