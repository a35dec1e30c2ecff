#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/dos_file.h"

namespace {

// What ends a last line that was cut off (no LF at the file's end), so the next bytes start a
// line of their own instead of joining it; "" when the file ends a line, is empty or unreadable.
std::string_view LineEndNeeded(int fd, off_t size) {
  char last = '\n';
  ssize_t got;
  do {
    got = size > 0 ? pread(fd, &last, 1, size - 1) : 0;
  } while (got < 0 && errno == EINTR);
  if (got != 1 || last == '\n') return "";
  return last == '\r' ? "\n" : "\r\n";
}

int AppendLocked(int fd, std::string_view bytes) {
  // Long enough for any node's append under load.
  if (WaitForWholeFileLock(fd, kAppendLockSeconds, nullptr) != 0) {
    return errno == EAGAIN ? kDosAccessDenied : DosErrorFromErrno(errno, true);
  }
  // Every writer appends under this lock, so the size now is where these bytes begin.
  struct stat info;
  if (fstat(fd, &info) != 0) return DosErrorFromErrno(errno, true);
  std::string whole(LineEndNeeded(fd, info.st_size));
  whole.append(bytes);
  const int result = WriteAllBytes(fd, whole);
  // A part written before a full disk would leave a cut line that the next one runs into.
  if (result != kDosOk) (void)ftruncate(fd, info.st_size);
  return result;
}

}  // namespace

int WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? DosErrorFromErrno(errno, true) : kDosDiskWrite;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return kDosOk;
}

DosResult AppendLockedText(std::string_view dosName, std::string_view bytes) {
  std::string hostPath;
  const int resolved = ResolveDosPath(dosName, hostPath);
  if (resolved != kDosOk && resolved != kDosFileNotFound) return {resolved, 0};
  if (IsReadOnlyFile(hostPath)) return {kDosAccessDenied, 0};
  int fd = -1;
  DosResult opened = OpenHostFile(hostPath, O_RDWR | O_APPEND | O_CREAT, fd);
  // A log the door may write but not read is still appended to, without the cut-line check.
  if (opened == kDosAccessDenied) opened = OpenHostFile(hostPath, O_WRONLY | O_APPEND | O_CREAT, fd);
  if (!opened.Ok()) return opened;
  int result = AppendLocked(fd, bytes);
  // A failing close can be the first report of a lost write (NFS, quotas); it drops the lock.
  if (close(fd) != 0 && result == kDosOk && errno != EINTR) result = DosErrorFromErrno(errno, true);
  return {result, 0};
}
