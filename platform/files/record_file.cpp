#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/dos_file.h"

namespace {

void CloseDescriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Opens the resolved file into `file`; a missing file may only be created.
DosResult OpenResolved(RecordFile& file, std::string_view dosName, std::size_t recordSize,
                       int flags) {
  CloseRecordFile(file);
  std::string hostPath;
  int resolved = ResolveDosPath(dosName, hostPath);
  bool creating = (flags & O_CREAT) != 0;
  if (resolved != kDosOk && !(creating && resolved == kDosFileNotFound)) return {resolved, 0};
  // Checked before the open, so that creating over a read-only file does not empty it.
  if (IsReadOnlyFile(hostPath)) return {kDosAccessDenied, 0};
  int fd = -1;
  const DosResult opened = OpenHostFile(hostPath, flags | O_RDWR, fd);
  if (!opened.Ok()) return opened;
  file.fd = fd;
  file.name = std::string(dosName);
  file.recordSize = recordSize;
  return {};
}

void RequireOpen(const RecordFile& file) {
  if (!IsOpen(file)) FatalFileError(file.name, kDosFileNotOpen);
}

// A call on the open file that failed with hostErrno ends the run with the error it maps to.
[[noreturn]] void FatalHostError(const std::string& name, int hostErrno, bool writing) {
  FatalFileError(name, DosErrorFromErrno(hostErrno, writing), hostErrno);
}

off_t RecordOffset(const RecordFile& file, int32_t record, bool writing) {
  if (record < 0) FatalFileError(file.name, writing ? kDosDiskWrite : kDosDiskRead);
  return static_cast<off_t>(record) * static_cast<off_t>(file.recordSize);
}

// Between two tries for a lock that another process holds.
constexpr long kLockRetryMs = 10;

// The wall clock in seconds, read through an ordinary call so that libfaketime speeds it.
double ClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

// Open file description locks belong to this descriptor alone, so closing another descriptor
// of the same file elsewhere in the process does not drop them; BSD flock is the same kind.
int SetWholeFileLock(int fd, short type) {
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return fcntl(fd, F_OFD_SETLK, &lock);
#else
  return flock(fd, (type == F_UNLCK ? LOCK_UN : LOCK_EX) | LOCK_NB);
#endif
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd(other.fd), name(std::move(other.name)), recordSize(other.recordSize) {
  other.fd = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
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

DosResult OpenOrCreateRecordFile(RecordFile& file, std::string_view dosName,
                                 std::size_t recordSize) {
  return OpenResolved(file, dosName, recordSize, O_CREAT);
}

DosResult OpenRecordFile(RecordFile& file, std::string_view dosName, std::size_t recordSize) {
  return OpenResolved(file, dosName, recordSize, 0);
}

DosResult CreateRecordFile(RecordFile& file, std::string_view dosName, std::size_t recordSize) {
  return OpenResolved(file, dosName, recordSize, O_CREAT | O_TRUNC);
}

void CloseRecordFile(RecordFile& file) { CloseDescriptor(file.fd); }

bool IsOpen(const RecordFile& file) { return file.fd >= 0; }

int32_t RecordCount(RecordFile& file) {
  RequireOpen(file);
  struct stat info;
  if (fstat(file.fd, &info) != 0) FatalHostError(file.name, errno, false);
  if (file.recordSize == 0 || info.st_size <= 0) return 0;
  off_t records = info.st_size / static_cast<off_t>(file.recordSize);
  constexpr off_t kMostRecords = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(records < kMostRecords ? records : kMostRecords);
}

void ReadRecord(RecordFile& file, int32_t record, std::span<uint8_t> out) {
  RequireOpen(file);
  off_t offset = RecordOffset(file, record, false);
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t got = pread(file.fd, out.data() + done, out.size() - done,
                        offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FatalHostError(file.name, errno, false);
    // The end of the file inside the record: a read past the end.
    if (got == 0) FatalFileError(file.name, kDosDiskRead);
    done += static_cast<std::size_t>(got);
  }
}

void WriteRecord(RecordFile& file, int32_t record, std::span<const uint8_t> data) {
  RequireOpen(file);
  off_t offset = RecordOffset(file, record, true);
  struct stat before;
  if (fstat(file.fd, &before) != 0) FatalHostError(file.name, errno, true);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t put = pwrite(file.fd, data.data() + done, data.size() - done,
                         offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    // Nothing taken and no error: the device is full.
    const int cause = put < 0 ? errno : 0;
    const int error = cause != 0 ? DosErrorFromErrno(cause, true) : kDosDiskWrite;
    // A full disk or the file-size limit stops a growing write part-way: the file is cut back
    // to what it held, so that no part of the record stays behind.
    if (offset + static_cast<off_t>(done) > before.st_size) {
      while (ftruncate(file.fd, before.st_size) != 0 && errno == EINTR) {
      }
    }
    FatalFileError(file.name, error, cause);
  }
}

void TruncateRecords(RecordFile& file, int32_t records) {
  RequireOpen(file);
  off_t size = RecordOffset(file, records, true);
  int result;
  do {
    result = ftruncate(file.fd, size);
  } while (result != 0 && errno == EINTR);
  if (result != 0) FatalHostError(file.name, errno, true);
}

int WaitForWholeFileLock(int fd, int patienceSeconds, LockWaitPoll poll) {
  const double giveUpAt = ClockSeconds() + patienceSeconds;
  while (SetWholeFileLock(fd, F_WRLCK) != 0) {
    if (errno != EAGAIN && errno != EACCES && errno != EWOULDBLOCK && errno != EINTR) return -1;
    if (poll != nullptr) poll();
    if (ClockSeconds() >= giveUpAt) {
      errno = EAGAIN;
      return -1;
    }
    timespec pause{0, kLockRetryMs * 1'000'000L};
    nanosleep(&pause, nullptr);
  }
  return 0;
}

RecordFileLock::RecordFileLock(RecordFile& file, LockWaitPoll poll) : file_(file) {
  RequireOpen(file_);
  if (WaitForWholeFileLock(file_.fd, kLockWaitSeconds, poll) == 0) return;
  if (errno != EAGAIN) FatalHostError(file_.name, errno, true);
  FatalFileError(file_.name, kDosAccessDenied,
                 "sharing violation: another process has held it locked for " +
                     std::to_string(kLockWaitSeconds) + " seconds");
}

RecordFileLock::~RecordFileLock() {
  if (IsOpen(file_)) SetWholeFileLock(file_.fd, F_UNLCK);
}
