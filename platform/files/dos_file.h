#pragma once
// DOS file services on POSIX: DOS names and paths, files of fixed-size records, text files,
// directory entries and the runtime's I/O error numbers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The DOS runtime's I/O error numbers; they become the exit code of a fatal file error.
enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosDiskRead = 100,
  kDosDiskWrite = 101,
  kDosFileNotOpen = 103,
};

int DosErrorFromErrno(int err, bool writing);
std::string_view DosErrorText(int dosError);

// What a file call gave: its DOS error (kDosOk for none) and, for an open the host refused,
// the host's cause (its errno; 0 when the open failed for what stands there, or for none).
struct DosResult {
  int dosError = kDosOk;
  int cause = 0;
  bool Ok() const { return dosError == kDosOk; }
  friend bool operator==(const DosResult& result, int dosError) {
    return result.dosError == dosError;
  }
};

// Ends the run: one line naming the file and the error on standard error, exit code dosError.
[[noreturn]] void FatalFileError(std::string_view fileName, int dosError);
// The same for a failed open, its host's cause named after the error unless what stands under
// the name says more: "disk read error: Too many levels of symbolic links".
[[noreturn]] void FatalFileError(std::string_view fileName, const DosResult& failed);
// The same for a call on the open file that failed with hostErrno (0 for none):
// "disk write error: File too large".
[[noreturn]] void FatalFileError(std::string_view fileName, int dosError, int hostErrno);
// The same with the reason given in words instead of the error's own text.
[[noreturn]] void FatalFileError(std::string_view fileName, int dosError, std::string_view reason);

// The error in words, with what the file is when it is not a regular file or is read-only:
// "access denied: a FIFO, not a regular file".
std::string DosFileProblem(std::string_view dosName, int dosError);

// A door file that stops the start-up and has its own message: one line on standard error
// naming the file, the problem and the absolute directory it was looked for in; `setting`
// (such as "DOOR_DROPFILE=/srv/node1") is added when a setting chose the place. Ends nothing.
void ReportSetupFileError(std::string_view dosName, int dosError, std::string_view setting = {});

// DOS path to host path: X: through DOOR_DRIVE_X, \ and / separate, a leading separator is host
// absolute, anything else is relative to the current directory. Each component is looked up
// without regard to case (an exact match first); a last component that does not exist keeps
// the given spelling, so a created file gets the program's spelling. Returns kDosOk,
// kDosPathNotFound (unmapped drive, missing directory) or kDosFileNotFound (last component
// missing; hostPath is still the path to create).
int ResolveDosPath(std::string_view dosPath, std::string& hostPath);
inline bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

// The absolute host directory in which the last component of a DOS path is looked for.
std::string DosLookupDirectory(std::string_view dosPath);

// Permissions of a file the door creates, less the umask.
constexpr unsigned kNewFilePermissions = 0644;

// A regular file (after symbolic links): the only kind the door reads or writes. A directory,
// FIFO or device under a door file's name is an error of that file, never a wait.
bool IsRegularFile(const std::string& hostPath);
// What stands at hostPath (after symbolic links) instead of a regular file: "a directory",
// "a FIFO", "a device" or "a socket"; "" for a regular file or when nothing is found there.
std::string_view NonRegularKind(const std::string& hostPath);

// Opens a host file with `flags` (close-on-exec added) and never waits: a FIFO or device is
// opened without blocking, seen for what it is and closed again. Returns kDosOk with fd set,
// kDosAccessDenied (no cause) for anything but a regular file, or the error of the failed open
// with its cause.
DosResult OpenHostFile(const std::string& hostPath, int flags, int& fd);
// Writes all of `bytes` to fd, going on after a part write or a signal; kDosOk, or the error
// of the write that failed (a write that takes nothing is a disk write error).
int WriteAllBytes(int fd, std::string_view bytes);
// One try, never a wait, at setting (F_WRLCK) or dropping (F_UNLCK) the lock on the whole of
// fd's file, the lock every node takes on a shared file; 0, or -1 with errno set.
int SetWholeFileLock(int fd, short type);

// A regular file that nobody may write: the DOS read-only attribute, which holds for the
// superuser too, so opening it for writing is denied.
bool IsReadOnlyFile(const std::string& hostPath);

// A file of fixed-size records, opened read/write (deny none). Closed when it goes out of scope.
struct RecordFile {
  int fd = -1;
  std::string name;  // as the program spells it, for error reports
  std::size_t recordSize = 0;

  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();
};

// Opens an existing file read/write; a read-only file fails with kDosAccessDenied.
DosResult OpenRecordFile(RecordFile& file, std::string_view dosName, std::size_t recordSize);
// Creates the file empty (or truncates it) and opens it read/write.
DosResult CreateRecordFile(RecordFile& file, std::string_view dosName, std::size_t recordSize);
// Opens the file read/write, creating it empty only when missing: two nodes creating a shared
// file at once never empty each other's records.
DosResult OpenOrCreateRecordFile(RecordFile& file, std::string_view dosName,
                                 std::size_t recordSize);
void CloseRecordFile(RecordFile& file);
bool IsOpen(const RecordFile& file);

// The operations below end the run with a fatal file error when they fail.
int32_t RecordCount(RecordFile& file);  // whole records; a trailing part does not count
// Reads out.size() bytes from the start of `record`: one record, or several in a row.
void ReadRecord(RecordFile& file, int32_t record, std::span<uint8_t> out);  // short: error 100
void WriteRecord(RecordFile& file, int32_t record, std::span<const uint8_t> data);
void TruncateRecords(RecordFile& file, int32_t records);  // the file ends after `records`

// Called between two tries for a lock; it may end the run (the door kit ends it there on a
// hang-up, carrier loss or the time limit). None: the wait ends only with its time-out.
using LockWaitPoll = void (*)();
// The one wait for a lock that another process holds: SetWholeFileLock tried again every few
// milliseconds, `poll` (when given) called between tries, for at most patienceSeconds of the
// wall clock (the one libfaketime moves). 0, or -1 with errno set (EAGAIN: patience ran out).
int WaitForWholeFileLock(int fd, int patienceSeconds, LockWaitPoll poll);

// An exclusive open-file-description lock on the whole file, for one read-modify-write, taken
// by the wait above with the poll given; after kLockWaitSeconds the run ends as a sharing
// violation (exit 5).
constexpr int kLockWaitSeconds = 60;

class RecordFileLock {
 public:
  RecordFileLock(RecordFile& file, LockWaitPoll poll);
  ~RecordFileLock();
  RecordFileLock(const RecordFileLock&) = delete;
  RecordFileLock& operator=(const RecordFileLock&) = delete;

 private:
  RecordFile& file_;
};

// Text files, read line by line through a 4096-byte buffer. AnyLineEnd: CR LF, CR and LF each
// end a line. ScreenLineEnd: only CR ends a line and an LF right after it belongs to the end.
// Ctrl-Z ends the file in both. Lines keep their first 255 characters; the rest is skipped.
enum class LineRule { AnyLineEnd, ScreenLineEnd };

struct TextFile {
  int fd = -1;
  std::string name;
  LineRule rule = LineRule::AnyLineEnd;
  std::vector<uint8_t> buffer;
  std::size_t pos = 0;
  std::size_t len = 0;
  bool ended = false;  // physical end or Ctrl-Z reached

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();
};

DosResult OpenTextFile(TextFile& file, std::string_view dosName,
                       LineRule rule = LineRule::AnyLineEnd);
// False at the end of the file (line then empty); a read error is fatal.
bool ReadTextLine(TextFile& file, std::string& line);
// The next bytes of the file as stored (line ends and Ctrl-Z included) into `block`, for a reader
// that cuts lines itself and never calls ReadTextLine on the file; 0 at the end. A read error is
// fatal.
std::size_t ReadTextBlock(TextFile& file, std::span<char> block);
void CloseTextFile(TextFile& file);

// Appends one line with CR LF, creating the file when missing; opened and closed per call.
DosResult AppendTextLine(std::string_view dosName, std::string_view line);
// Appends `bytes` (whole lines) under an exclusive lock, creating the file when
// missing, so that lines of several nodes never interleave; a regular file only, never a wait
// on a FIFO. A last line cut off (no line end) is ended first, so `bytes` never join it. A
// failed write leaves the file as it was. The lock is waited for without the wait poll, for
// kAppendLockSeconds at most (then access denied): a holder that never lets go costs the line,
// not the run.
constexpr int kAppendLockSeconds = 10;
DosResult AppendLockedText(std::string_view dosName, std::string_view bytes);

// True when any directory entry matches (? and * allowed; directories and hidden files too).
// Never fails: any error counts as no file. At most 79 characters of the name are used.
bool FileExists(std::string_view dosPattern);

int GetCurrentDir(std::string& hostDir);
int ChangeDir(std::string_view dosDir);
