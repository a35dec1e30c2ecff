/*
 * Moves whole files between memory and the host file system, and turns failures into a phrase or
 * an errno for the caller's message. ReadWholeFile and UnreadableReason both open through
 * OpenRegular, so a failed open is explained by both in the same words; it in turn asks
 * UnfollowedLinkReason before falling back on the system's text. The writers report through errno
 * instead, so a caller reads it before any other call can change it.
 */
#include "tools/tvotecfg/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/files/dos_file.h"

namespace {

// A descriptor open for reading on a regular file (the door's own open, never a wait on a FIFO),
// or -1 with `why` filled in.
int OpenRegular(const std::string& path, std::string& why) {
  int fd = -1;
  const DosResult opened = OpenHostFile(path, O_RDONLY, fd);
  if (opened.Ok()) return fd;
  if (opened.cause != 0) {
    // A link loop or a link to nothing is said as such.
    why = UnfollowedLinkReason(path);
    if (why.empty()) why = std::strerror(opened.cause);
    return -1;
  }
  const std::string_view kind = NonRegularKind(path);
  why = kind.empty() ? "is not a regular file" : "is " + std::string(kind) + ", not a file";
  return -1;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what the stream still buffers, so a full disk may first show here; the state
  // is tested after it for that reason.
  out.close();
  return static_cast<bool>(out);
}

bool CreateNewFile(const std::string& path, std::string_view bytes) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFilePermissions);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  // On disk before the caller goes on to cut what these bytes keep.
  bool done = WriteAllBytes(fd, bytes) == kDosOk && (bytes.empty() || fsync(fd) == 0);
  // Saved at once, since the close and unlink below may overwrite errno. A failed close becomes
  // the cause just when nothing failed before it, so the caller learns of the first failure.
  int cause = errno;
  if (close(fd) != 0 && done) {
    done = false;
    cause = errno;
  }
  if (done) return true;
  unlink(path.c_str());
  errno = cause;
  return false;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* why) {
  std::string reason;
  const int fd = OpenRegular(path, reason);
  if (fd < 0) {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (why != nullptr) *why = std::strerror(errno);
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

std::string UnreadableReason(const std::string& path) {
  std::string why;
  const int fd = OpenRegular(path, why);
  if (fd >= 0) close(fd);
  return why;
}

std::string UnfollowedLinkReason(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return "";
  const int cause = errno;
  if (cause == ELOOP) return "is a symbolic link loop, not a file";
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(path, error);
  // read_symlink succeeds on a symbolic link alone, so ENOENT together with a readable link means
  // the link leads to nothing; a plain missing name falls through to the general text.
  if (cause == ENOENT && !error) {
    return "is a symbolic link to " + target.string() + ", which does not exist";
  }
  return std::string("cannot be reached: ") + std::strerror(cause);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

bool MakeDirectories(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // This test gives the answer, not the error above, so a directory that was there already counts
  // as success.
  return std::filesystem::is_directory(dir, error);
}
