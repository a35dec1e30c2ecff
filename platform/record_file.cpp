/*
 * Keeps fixed-size records in a host file and reports failures as DOS error codes. The opening
 * functions return a code for their caller to handle, while the operations on an open file hand a
 * failure to FatalFileError. Record n starts at byte n times recordSize, and each read or write
 * passes its own offset, so the descriptor's file position plays no part. A RecordFile owns its
 * descriptor, with -1 for closed. Reads and writes take no lock themselves: a caller whose steps
 * belong together holds a RecordFileLock around them.
 */
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_file.h"

namespace {

// The -1 makes a second close do nothing; a stale number might by then belong to another file.
void CloseDescriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Opens the resolved file into `file`; a missing file may only be created.
int OpenResolved(RecordFile& file, std::string_view dosName, std::size_t recordSize, int flags) {
  // Closed before anything can fail, so a failed open leaves `file` closed, still with its former
  // name and record size.
  CloseRecordFile(file);
  std::string hostPath;
  int resolved = ResolveDosPath(dosName, hostPath);
  bool creating = (flags & O_CREAT) != 0;
  if (resolved != kDosOk && !(creating && resolved == kDosFileNotFound)) return resolved;
  // Checked before the open, so that creating over a read-only file does not empty it.
  if (IsReadOnlyFile(hostPath)) return kDosAccessDenied;
  int fd;
  // A signal can interrupt the open before it is done; it is then tried again.
  do {
    fd = open(hostPath.c_str(), flags | O_RDWR | O_CLOEXEC, kNewFilePermissions);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno, creating);
  file.fd = fd;
  file.name = std::string(dosName);
  file.recordSize = recordSize;
  return kDosOk;
}

void RequireOpen(const RecordFile& file) {
  if (!IsOpen(file)) FatalFileError(file.name, kDosFileNotOpen);
}

// Widened to off_t before multiplying: record 3 of 128 bytes starts at byte 384. `writing` only
// picks the error a negative number ends with.
off_t RecordOffset(const RecordFile& file, int32_t record, bool writing) {
  if (record < 0) FatalFileError(file.name, writing ? kDosDiskWrite : kDosDiskRead);
  return static_cast<off_t>(record) * static_cast<off_t>(file.recordSize);
}

// Open file description locks belong to this descriptor alone, so closing another descriptor
// of the same file elsewhere in the process does not drop them; BSD flock is the same kind.
int SetWholeFileLock(int fd, short type, bool wait) {
#ifdef F_OFD_SETLKW
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // Length 0 reaches to the end of the file however far it grows, so records appended later are
  // covered too.
  lock.l_len = 0;
  return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
#else
  int operation = type == F_UNLCK ? LOCK_UN : LOCK_EX;
  return flock(fd, wait ? operation : operation | LOCK_NB);
#endif
}

}  // namespace

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd(other.fd), name(std::move(other.name)), recordSize(other.recordSize) {
  other.fd = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  // Without this test a move onto itself would close the descriptor and lose it.
  if (this != &other) {
    CloseDescriptor(fd);
    fd = other.fd;
    name = std::move(other.name);
    recordSize = other.recordSize;
    other.fd = -1;
  }
  return *this;
}

RecordFile::~RecordFile() { CloseDescriptor(fd); }

int OpenOrCreateRecordFile(RecordFile& file, std::string_view dosName, std::size_t recordSize) {
  // No O_TRUNC: the records of an existing file are kept.
  return OpenResolved(file, dosName, recordSize, O_CREAT);
}

int OpenRecordFile(RecordFile& file, std::string_view dosName, std::size_t recordSize) {
  return OpenResolved(file, dosName, recordSize, 0);
}

int CreateRecordFile(RecordFile& file, std::string_view dosName, std::size_t recordSize) {
  return OpenResolved(file, dosName, recordSize, O_CREAT | O_TRUNC);
}

void CloseRecordFile(RecordFile& file) { CloseDescriptor(file.fd); }

bool IsOpen(const RecordFile& file) { return file.fd >= 0; }

// Counts whole records only: 1000 bytes in records of 128 give 7, the last 104 bytes being left
// out.
int32_t RecordCount(RecordFile& file) {
  RequireOpen(file);
  struct stat info;
  if (fstat(file.fd, &info) != 0) FatalFileError(file.name, DosErrorFromErrno(errno, false));
  if (file.recordSize == 0 || info.st_size <= 0) return 0;
  off_t records = info.st_size / static_cast<off_t>(file.recordSize);
  // A larger count would not fit the int32_t returned, so it stops at 2147483647.
  constexpr off_t kMostRecords = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(records < kMostRecords ? records : kMostRecords);
}

// The size of `out`, not recordSize, says how much is read. A short read goes on where it stopped:
// 100 of 128 bytes got, the next call asks for 28 at offset + 100.
void ReadRecord(RecordFile& file, int32_t record, std::span<uint8_t> out) {
  RequireOpen(file);
  off_t offset = RecordOffset(file, record, false);
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t got = pread(file.fd, out.data() + done, out.size() - done,
                        offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FatalFileError(file.name, DosErrorFromErrno(errno, false));
    // The end of the file inside the record: a read past the end.
    if (got == 0) FatalFileError(file.name, kDosDiskRead);
    done += static_cast<std::size_t>(got);
  }
}

// A span longer than recordSize runs on into the next record, and a record beyond the end makes
// the file grow.
void WriteRecord(RecordFile& file, int32_t record, std::span<const uint8_t> data) {
  RequireOpen(file);
  off_t offset = RecordOffset(file, record, true);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t put = pwrite(file.fd, data.data() + done, data.size() - done,
                         offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) FatalFileError(file.name, DosErrorFromErrno(errno, true));
    // Nothing taken and no error: the device is full.
    if (put == 0) FatalFileError(file.name, kDosDiskWrite);
    done += static_cast<std::size_t>(put);
  }
}

// `records` is the number kept, so record number `records` is the first to go; a shorter file is
// lengthened with zeros.
void TruncateRecords(RecordFile& file, int32_t records) {
  RequireOpen(file);
  off_t size = RecordOffset(file, records, true);
  int result;
  do {
    result = ftruncate(file.fd, size);
  } while (result != 0 && errno == EINTR);
  if (result != 0) FatalFileError(file.name, DosErrorFromErrno(errno, true));
}

RecordFileLock::RecordFileLock(RecordFile& file) : file_(file) {
  RequireOpen(file_);
  int result;
  // A signal may end the wait for another holder; the wait then starts anew.
  do {
    result = SetWholeFileLock(file_.fd, F_WRLCK, true);
  } while (result != 0 && errno == EINTR);
  if (result != 0) FatalFileError(file_.name, DosErrorFromErrno(errno, true));
}

RecordFileLock::~RecordFileLock() {
  // A file closed while locked has no descriptor left to unlock.
  if (IsOpen(file_)) SetWholeFileLock(file_.fd, F_UNLCK, false);
}
