#include "util/key_sequences.h"

#include <algorithm>

#include "util/control_codes.h"

namespace {

// No known sequence is longer: the bytes of a longer one need not be kept.
constexpr std::size_t kLongestHeld = 16;

bool IsParameterOrIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
// The second byte of an Alt key: a printable one, or DEL (Alt-Backspace).
bool IsAltByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x7F; }

}  // namespace

KeySequenceFilter::KeySequenceFilter(std::vector<KnownKeySequence> known, AltKeys alt)
    : alt_(alt) {
  for (KnownKeySequence& seq : known) Know(seq.bytes, seq.scanCode);
}

void KeySequenceFilter::Know(std::string_view bytes, uint8_t scanCode) {
  const bool held = std::any_of(known_.begin(), known_.end(),
                                [bytes](const KnownKeySequence& seq) { return seq.bytes == bytes; });
  if (!bytes.empty() && !held) known_.push_back({std::string(bytes), scanCode});
}

void KeySequenceFilter::Hold(uint8_t byte) {
  if (held_.size() <= kLongestHeld) held_ += static_cast<char>(byte);
}

void KeySequenceFilter::EndSequence(std::string& keys) {
  for (const KnownKeySequence& seq : known_) {
    if (seq.bytes == held_) {
      keys += '\0';
      keys += static_cast<char>(seq.scanCode);
      break;
    }
  }
  held_.clear();
}

void KeySequenceFilter::Take(std::string_view bytes, long long nowMs, std::string& keys) {
  if (bytes.empty()) return;
  std::size_t runStart = 0;  // the start of the plain keys not yet appended
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto byte = static_cast<uint8_t>(bytes[i]);
    State before = state_;
    bool taken = true;  // false: the byte ends what came before and is looked at again
    bool complete = false;  // the byte ends a whole sequence
    switch (state_) {
      case State::Keys:
        if (bytes[i] == kEsc) {
          keys.append(bytes.substr(runStart, i - runStart));
          state_ = State::Escape;
          held_.clear();
        }
        break;
      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
          parameters_ = false;
        } else if (byte == 'O') {
          state_ = State::Ss3;
        } else if (alt_ == AltKeys::AreSequences && IsAltByte(byte)) {
          state_ = State::Keys;
          complete = true;
        } else {
          // What follows a lone ESC is read as keys, another ESC included.
          keys += kEsc;
          state_ = State::Keys;
          taken = false;
        }
        break;
      case State::Csi:
      case State::Ss3:
        if (state_ == State::Csi && byte == '[' && !parameters_) {
          state_ = State::CsiLinux;  // the Linux console's F1 to F5: ESC [ [ A to ESC [ [ E
        } else if (IsParameterOrIntermediate(byte)) {
          parameters_ = true;
        } else {
          // A byte that cannot belong to the sequence ends it and is a key of its own.
          state_ = State::Keys;
          taken = IsFinal(byte);
          complete = taken;
        }
        break;
      case State::CsiLinux:
        state_ = State::Keys;
        complete = true;
        break;
    }
    if (taken && (before != State::Keys || state_ != State::Keys)) Hold(byte);
    if (complete) EndSequence(keys);
    if (taken) ++i;
    if (before != State::Keys || state_ != State::Keys) runStart = i;
  }
  if (state_ == State::Keys) keys.append(bytes.substr(runStart));
  lastByteMs_ = nowMs;
}

void KeySequenceFilter::Expire(long long nowMs, std::string& keys) {
  if (state_ == State::Keys || nowMs < DueMs()) return;
  Finish(keys);
}

void KeySequenceFilter::Finish(std::string& keys) {
  if (state_ == State::Escape) keys += kEsc;
  state_ = State::Keys;
  held_.clear();
}

long long KeySequenceFilter::DueMs() const {
  return state_ == State::Keys ? -1 : lastByteMs_ + kLoneEscapeMs;
}
