/*
 * Turns terminal bytes into queued PC key codes. Input from the descriptor or a script passes
 * through the keyboard's filter, which may hold back an unfinished sequence, and what it releases
 * joins one queue that KeyboardReadKey empties a byte at a time.
 */
#include "platform/console/local_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "util/scan_codes.h"

namespace {

constexpr std::size_t kReadChunk = 4096;

void AddKeys(LocalKeyboard& kb, std::string_view keys) { kb.keys.insert(kb.keys.end(), keys.begin(), keys.end()); }

// Reads what the descriptor holds now; its end (or a failed input) means no more local keys.
void ReadAvailable(LocalKeyboard& kb, long long nowMs) {
  pollfd pfd{kb.fd, POLLIN, 0};
  // The zero timeout keeps the read below from blocking when no input waits.
  if (poll(&pfd, 1, 0) <= 0) return;
  char buffer[kReadChunk];
  ssize_t n = read(kb.fd, buffer, sizeof buffer);
  std::string keys;
  if (n > 0) {
    kb.filter.Take(std::string_view(buffer, static_cast<std::size_t>(n)), nowMs, keys);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // An interrupted or momentarily empty read leaves the keyboard attached; other failures end it
    // like end of file.
    kb.ended = true;
    kb.filter.Finish(keys);
  }
  AddKeys(kb, keys);
}

}  // namespace

// The Alt-D literal is split because d is a hex digit and would join the \x1b escape.
std::vector<KnownKeySequence> XtermKeySequences() {
  return {
      {"\x1bOP", kScanF1},   {"\x1bOQ", kScanF2},   {"\x1bOR", kScanF3},
      {"\x1bOS", kScanF4},   {"\x1b[15~", kScanF5}, {"\x1b[17~", kScanF6},
      {"\x1b[18~", kScanF7}, {"\x1b[19~", kScanF8}, {"\x1b[20~", kScanF9},
      {"\x1b[21~", kScanF10}, {"\x1b" "d", kScanAltD},
  };
}

void KeyboardAttach(LocalKeyboard& keyboard, int fd) {
  keyboard.fd = fd;
  keyboard.ended = fd < 0;
}

void KeyboardScript(LocalKeyboard& keyboard, std::string_view bytes) {
  keyboard.fd = -1;
  keyboard.ended = true;
  std::string keys;
  keyboard.filter.Take(bytes, 0, keys);
  keyboard.filter.Finish(keys);
  AddKeys(keyboard, keys);
}

void KeyboardAddSequence(LocalKeyboard& keyboard, std::string_view bytes, uint8_t scanCode) {
  keyboard.filter.Know(bytes, scanCode);
}

bool KeyboardKeyReady(LocalKeyboard& keyboard, long long nowMs) {
  if (!keyboard.keys.empty()) return true;
  if (!keyboard.ended) ReadAvailable(keyboard, nowMs);
  std::string keys;
  // Runs after the read, so bytes already waiting reach the filter before a held ESC expires.
  keyboard.filter.Expire(nowMs, keys);
  AddKeys(keyboard, keys);
  return !keyboard.keys.empty();
}

uint8_t KeyboardReadKey(LocalKeyboard& keyboard, long long nowMs) {
  // An extended key also starts with 0, so only KeyboardKeyReady tells it from no key.
  if (!KeyboardKeyReady(keyboard, nowMs)) return 0;
  uint8_t key = keyboard.keys.front();
  keyboard.keys.pop_front();
  return key;
}

int KeyboardDescriptor(const LocalKeyboard& keyboard) {
  return keyboard.ended ? -1 : keyboard.fd;
}

int KeyboardMsUntilDue(const LocalKeyboard& keyboard, long long nowMs) {
  const long long due = keyboard.filter.DueMs();
  if (due < 0) return -1;
  // Due at 1500, this gives 30 at 1470 and 0 at 1600, never a negative that would read as nothing
  // held.
  return static_cast<int>(std::max(0LL, due - nowMs));
}
