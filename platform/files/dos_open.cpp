#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/dos_file.h"

bool IsRegularFile(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// The last failed open, so that a fatal error raised where its code arrives keeps the cause.
struct OpenFailure {
  std::string hostPath;
  int dosError = 0;
  int hostErrno = 0;
};
OpenFailure lastOpenFailure;

}  // namespace

int OpenFailureCause(const std::string& hostPath, int dosError) {
  const OpenFailure& last = lastOpenFailure;
  return last.hostPath == hostPath && last.dosError == dosError ? last.hostErrno : 0;
}

int OpenHostFile(const std::string& hostPath, int flags, int& fd) {
  lastOpenFailure = OpenFailure{};
  const bool writing = (flags & O_CREAT) != 0 || (flags & O_ACCMODE) == O_WRONLY;
  // Without O_NONBLOCK the open of a FIFO waits for its other end, and a serial device for
  // its carrier; for a regular file the flag changes nothing and is taken off below.
  int opened;
  do {
    opened = open(hostPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC, kNewFilePermissions);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) {
    // A FIFO without a reader, or a device without its hardware.
    if (errno == ENXIO) return kDosAccessDenied;
    const int cause = errno;
    lastOpenFailure = OpenFailure{hostPath, DosErrorFromErrno(cause, writing), cause};
    return lastOpenFailure.dosError;
  }
  struct stat info;
  const int status = fcntl(opened, F_GETFL);
  if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
      fcntl(opened, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(opened);
    return kDosAccessDenied;
  }
  fd = opened;
  return kDosOk;
}
