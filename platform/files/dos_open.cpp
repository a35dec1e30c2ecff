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

std::string_view NonRegularKind(const std::string& hostPath) {
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  return "a socket";
}

DosResult OpenHostFile(const std::string& hostPath, int flags, int& fd) {
  const bool writing = (flags & O_CREAT) != 0 || (flags & O_ACCMODE) == O_WRONLY;
  // Without O_NONBLOCK the open of a FIFO waits for its other end, and a serial device for
  // its carrier; for a regular file the flag changes nothing and is taken off below.
  int opened;
  do {
    opened = open(hostPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC, kNewFilePermissions);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) {
    // A FIFO without a reader, or a device without its hardware.
    if (errno == ENXIO) return {kDosAccessDenied, 0};
    const int cause = errno;
    return {DosErrorFromErrno(cause, writing), cause};
  }
  struct stat info;
  const int status = fcntl(opened, F_GETFL);
  if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
      fcntl(opened, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(opened);
    return {kDosAccessDenied, 0};
  }
  fd = opened;
  return {};
}
