#include "platform/console/local_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr std::size_t kReadChunk = 4096;
// A terminal sends a key's sequence in one burst; a lone ESC has no follow-up within this time.
constexpr int kSequenceGapMs = 30;

bool IsPrefixOfKnown(std::string_view tail, const std::vector<KeySequence>& known) {
  for (const KeySequence& seq : known) {
    if (seq.bytes.size() > tail.size() && seq.bytes.compare(0, tail.size(), tail) == 0) return true;
  }
  return false;
}

const KeySequence* MatchAt(std::string_view text, const std::vector<KeySequence>& known) {
  const KeySequence* best = nullptr;
  for (const KeySequence& seq : known) {
    if (text.substr(0, seq.bytes.size()) == seq.bytes &&
        (best == nullptr || seq.bytes.size() > best->bytes.size())) {
      best = &seq;
    }
  }
  return best;
}

// Reads whatever is there within timeoutMs; false at the end of the input.
bool ReadAvailable(LocalKeyboard& kb, int timeoutMs) {
  pollfd pfd{kb.fd, POLLIN, 0};
  int ready = poll(&pfd, 1, timeoutMs);
  if (ready <= 0) return true;
  char buffer[kReadChunk];
  ssize_t n = read(kb.fd, buffer, sizeof buffer);
  if (n > 0) {
    kb.pending.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // End of file, or an input that failed: no more local keys.
  kb.ended = true;
  return false;
}

}  // namespace

std::vector<KeySequence> XtermKeySequences() {
  return {
      {"\x1bOP", kScanF1},   {"\x1bOQ", kScanF2},   {"\x1bOR", kScanF3},
      {"\x1bOS", kScanF4},   {"\x1b[15~", kScanF5}, {"\x1b[17~", kScanF6},
      {"\x1b[18~", kScanF7}, {"\x1b[19~", kScanF8}, {"\x1b[20~", kScanF9},
      {"\x1b[21~", kScanF10}, {"\x1b" "d", kScanAltD},
  };
}

void DecodeKeys(std::string& pending, bool inputComplete, const std::vector<KeySequence>& known,
                std::deque<uint8_t>& keys) {
  std::size_t pos = 0;
  while (pos < pending.size()) {
    std::string_view rest(pending.data() + pos, pending.size() - pos);
    if (const KeySequence* seq = MatchAt(rest, known)) {
      keys.push_back(0);
      keys.push_back(seq->scanCode);
      pos += seq->bytes.size();
      continue;
    }
    if (!inputComplete && IsPrefixOfKnown(rest, known)) break;
    keys.push_back(static_cast<uint8_t>(rest[0]));
    ++pos;
  }
  pending.erase(0, pos);
}

void KeyboardAttach(LocalKeyboard& keyboard, int fd) {
  keyboard.fd = fd;
  keyboard.ended = fd < 0;
}

void KeyboardScript(LocalKeyboard& keyboard, std::string_view bytes) {
  keyboard.fd = -1;
  keyboard.ended = true;
  keyboard.pending.assign(bytes);
  DecodeKeys(keyboard.pending, true, keyboard.sequences, keyboard.keys);
}

void KeyboardAddSequence(LocalKeyboard& keyboard, std::string_view bytes, uint8_t scanCode) {
  if (bytes.empty() || MatchAt(bytes, keyboard.sequences) != nullptr) return;
  keyboard.sequences.push_back({std::string(bytes), scanCode});
}

bool KeyboardKeyReady(LocalKeyboard& keyboard) {
  if (!keyboard.keys.empty()) return true;
  if (keyboard.ended) {
    DecodeKeys(keyboard.pending, true, keyboard.sequences, keyboard.keys);
    return !keyboard.keys.empty();
  }
  ReadAvailable(keyboard, 0);
  DecodeKeys(keyboard.pending, false, keyboard.sequences, keyboard.keys);
  // The start of a sequence waits a moment for the rest of it.
  while (!keyboard.ended && !keyboard.pending.empty()) {
    std::size_t before = keyboard.pending.size();
    ReadAvailable(keyboard, kSequenceGapMs);
    if (keyboard.pending.size() == before) break;
    DecodeKeys(keyboard.pending, false, keyboard.sequences, keyboard.keys);
  }
  DecodeKeys(keyboard.pending, true, keyboard.sequences, keyboard.keys);
  return !keyboard.keys.empty();
}

uint8_t KeyboardReadKey(LocalKeyboard& keyboard) {
  if (!KeyboardKeyReady(keyboard)) return 0;
  uint8_t key = keyboard.keys.front();
  keyboard.keys.pop_front();
  return key;
}

int KeyboardDescriptor(const LocalKeyboard& keyboard) {
  return keyboard.ended ? -1 : keyboard.fd;
}
