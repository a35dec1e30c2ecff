/*
 * Turns errno values into DOS error numbers and those into words, and ends the run on a fatal file
 * error. FatalFileError joins the name, the words and the number into one line, writes it to
 * standard error and then halts with that number.
 */
#include <cerrno>
#include <string>
#include <unistd.h>

#include "platform/dos_file.h"
#include "platform/halt.h"
#include "util/text_helpers.h"

// Only the default case looks at `writing`: EIO gives kDosDiskWrite for a write and kDosDiskRead
// otherwise, while ENOSPC is a write error either way.
int DosErrorFromErrno(int err, bool writing) {
  switch (err) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBADF:
      return kDosAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kDosDiskWrite;
    default:
      return writing ? kDosDiskWrite : kDosDiskRead;
  }
}

std::string_view DosErrorText(int dosError) {
  switch (dosError) {
    case kDosOk:
      return "no error";
    case kDosFileNotFound:
      return "file not found";
    case kDosPathNotFound:
      return "path not found";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    case kDosDiskRead:
      return "disk read error";
    case kDosDiskWrite:
      return "disk write error";
    case kDosFileNotOpen:
      return "file not open";
    default:
      return "I/O error";
  }
}

void FatalFileError(std::string_view fileName, int dosError) {
  std::string message = "tvote: ";
  message += fileName;
  message += ": ";
  message += DosErrorText(dosError);
  message += " (I/O error " + NumberText(dosError) + ")\n";
  // One write, so that the line stays whole when several nodes share the error log.
  std::string_view rest = message;
  // A short write goes on with the bytes left and a signal causes a retry; any other failure drops
  // the rest, so Halt is still reached.
  while (!rest.empty()) {
    ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  Halt(dosError);
}
