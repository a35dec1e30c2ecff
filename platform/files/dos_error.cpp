/*
 * Maps host errors to DOS numbers and words, and builds the error lines for standard error. The
 * FatalFileError overloads feed one another: a DosResult is reduced to an errno, the errno is
 * added to the problem text, and the overload taking a reason writes the line and halts.
 * ReportSetupFileError shares the problem text but returns to its caller. The file is examined
 * again while the message is built, so the wording reflects what stands there at that moment.
 */
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/files/dos_file.h"
#include "platform/run/halt.h"
#include "platform/run/stderr_line.h"
#include "util/text_helpers.h"

// `writing` decides only for codes not listed: EIO becomes 101 for a write and 100 for a read.
// ENOSPC and EDQUOT give 101 in both cases.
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

namespace {

// What stands under a name instead of a regular file that may be written; empty for none.
std::string FileKindProblem(std::string_view dosName) {
  std::string hostPath;
  // A name that does not resolve has nothing to describe, so the caller keeps the plain error
  // text.
  if (ResolveDosPath(dosName, hostPath) != kDosOk) return {};
  // The kind is tested before the permissions, because IsReadOnlyFile is true only for regular
  // files.
  const std::string_view kind = NonRegularKind(hostPath);
  if (!kind.empty()) return std::string(kind) + ", not a regular file";
  if (IsReadOnlyFile(hostPath)) return "a read-only file";
  return {};
}

// A colon ends the search as a separator does, so both C:VOTE.DAT and C:\DATA\VOTE.DAT give
// VOTE.DAT. A path ending in a separator gives an empty name.
std::string_view LastComponent(std::string_view dosPath) {
  std::size_t start = dosPath.size();
  while (start > 0 && !IsDosSeparator(dosPath[start - 1]) && dosPath[start - 1] != ':') --start;
  return dosPath.substr(start);
}

}  // namespace

std::string DosFileProblem(std::string_view dosName, int dosError) {
  std::string problem(DosErrorText(dosError));
  // Other errors keep their plain text, and the file is looked at only for access denied.
  if (dosError != kDosAccessDenied) return problem;
  const std::string kind = FileKindProblem(dosName);
  if (!kind.empty()) {
    problem += ": ";
    problem += kind;
  }
  return problem;
}

void FatalFileError(std::string_view fileName, int dosError) {
  FatalFileError(fileName, dosError, 0);
}

void FatalFileError(std::string_view fileName, const DosResult& failed) {
  // What stands under the name says more than the host's code for refusing it.
  const int cause = FileKindProblem(fileName).empty() ? failed.cause : 0;
  FatalFileError(fileName, failed.dosError, cause);
}

void FatalFileError(std::string_view fileName, int dosError, int hostErrno) {
  std::string problem = DosFileProblem(fileName, dosError);
  // Error 101 with EFBIG becomes "disk write error: File too large"; with 0 the DOS text stands
  // alone.
  if (hostErrno != 0) {
    problem += ": ";
    problem += std::generic_category().message(hostErrno);
  }
  FatalFileError(fileName, dosError, std::string_view(problem));
}

void FatalFileError(std::string_view fileName, int dosError, std::string_view reason) {
  std::string message(fileName);
  message += ": ";
  message += reason;
  message += " (I/O error " + NumberText(dosError) + ")";
  WriteStderrLine(message);
  // The line must be written before this call, which does not return.
  Halt(dosError);
}

void ReportSetupFileError(std::string_view dosName, int dosError, std::string_view setting) {
  // Only the last component opens the line, since the directory follows in its resolved form.
  std::string message(LastComponent(dosName));
  message += ": ";
  message += DosFileProblem(dosName, dosError);
  message += "; looked for in ";
  message += DosLookupDirectory(dosName);
  if (!setting.empty()) {
    message += " (";
    message += setting;
    message += ")";
  }
  WriteStderrLine(message);
}
