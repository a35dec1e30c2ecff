/*
 * Reads text files line by line through a refillable buffer, and appends a line to a file opened
 * just for that call. OpenTextFile sets up the state in TextFile; ReadTextLine then takes bytes
 * through TakeTextByte, which leaves refilling to TextByteWaiting. A failed open or append comes
 * back as a DosResult, while a failed read goes to FatalFileError.
 */
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/files/dos_file.h"
#include "util/control_codes.h"
#include "util/limited_text.h"

namespace {

constexpr std::size_t kTextBufferSize = 4096;

// True when a byte is waiting at file.pos (refilling the buffer as needed); false at the end.
bool TextByteWaiting(TextFile& file) {
  if (file.ended) return false;
  if (file.pos < file.len) return true;
  ssize_t got;
  do {
    got = read(file.fd, file.buffer.data(), file.buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) FatalFileError(file.name, kDosDiskRead, errno);
  file.pos = 0;
  file.len = static_cast<std::size_t>(got);
  if (got == 0) file.ended = true;
  return got > 0;
}

// Takes the next byte; Ctrl-Z ends the file for good.
bool TakeTextByte(TextFile& file, uint8_t& byte) {
  if (!TextByteWaiting(file)) return false;
  // The Ctrl-Z stays unconsumed; the ended flag hides it and whatever the buffer holds after it.
  if (file.buffer[file.pos] == kCtrlZ) {
    file.ended = true;
    return false;
  }
  byte = file.buffer[file.pos++];
  return true;
}

bool EndsLine(const TextFile& file, uint8_t byte) {
  // Under other rules a lone LF is an ordinary byte and lands in the line.
  return byte == kCr || (byte == kLf && file.rule == LineRule::AnyLineEnd);
}

}  // namespace

TextFile::~TextFile() { CloseTextFile(*this); }

DosResult OpenTextFile(TextFile& file, std::string_view dosName, LineRule rule) {
  // Releases any earlier descriptor first, so a failed open leaves the object closed.
  CloseTextFile(file);
  std::string hostPath;
  int resolved = ResolveDosPath(dosName, hostPath);
  if (resolved != kDosOk) return {resolved, 0};
  int fd = -1;
  const DosResult opened = OpenHostFile(hostPath, O_RDONLY, fd);
  if (!opened.Ok()) return opened;
  file.fd = fd;
  file.name = std::string(dosName);
  file.rule = rule;
  file.buffer.assign(kTextBufferSize, 0);
  file.pos = 0;
  file.len = 0;
  file.ended = false;
  return {};
}

bool ReadTextLine(TextFile& file, std::string& line) {
  line.clear();
  if (file.fd < 0) FatalFileError(file.name, kDosFileNotOpen);
  bool anyByte = false;
  uint8_t byte = 0;
  while (TakeTextByte(file, byte)) {
    anyByte = true;
    if (EndsLine(file, byte)) {
      // Peeking may refill the buffer, so a CR LF split across two reads still ends one line: "A",
      // CR, LF, "B" gives "A" then "B", with no empty line between.
      if (byte == kCr && TextByteWaiting(file) && file.buffer[file.pos] == kLf) {
        ++file.pos;
      }
      return true;
    }
    // Bytes past the limit are read but dropped, so the next call starts at the next line.
    if (line.size() < kMaxTextLength) line += static_cast<char>(byte);
  }
  // A last line without a line end is still a line.
  return anyByte;
}

// Reads straight from the descriptor: bytes ReadTextLine has already buffered are not returned,
// and Ctrl-Z is plain data. May return fewer bytes than the block holds.
std::size_t ReadTextBlock(TextFile& file, std::span<char> block) {
  if (file.fd < 0) FatalFileError(file.name, kDosFileNotOpen);
  ssize_t got;
  do {
    got = read(file.fd, block.data(), block.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) FatalFileError(file.name, kDosDiskRead, errno);
  return static_cast<std::size_t>(got);
}

void CloseTextFile(TextFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  file.buffer.clear();
  file.pos = 0;
  file.len = 0;
  file.ended = false;
}

DosResult AppendTextLine(std::string_view dosName, std::string_view line) {
  std::string hostPath;
  int resolved = ResolveDosPath(dosName, hostPath);
  // A missing file is no error here, since O_CREAT makes it.
  if (resolved != kDosOk && resolved != kDosFileNotFound) return {resolved, 0};
  if (IsReadOnlyFile(hostPath)) return {kDosAccessDenied, 0};
  int fd = -1;
  const DosResult opened = OpenHostFile(hostPath, O_WRONLY | O_APPEND | O_CREAT, fd);
  if (!opened.Ok()) return opened;
  std::string bytes(line);
  bytes += "\r\n";
  int result = WriteAllBytes(fd, bytes);
  // A failing close can be the first report of a lost write (NFS, quotas).
  if (close(fd) != 0 && result == kDosOk && errno != EINTR) result = DosErrorFromErrno(errno, true);
  return {result, 0};
}
