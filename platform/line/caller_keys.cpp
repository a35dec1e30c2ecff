#include "platform/line/caller_keys.h"

#include "util/control_codes.h"

namespace {

bool IsParameterOrIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void CallerKeyFilter::Take(std::string_view bytes, long long nowMs, std::string& keys) {
  if (bytes.empty()) return;
  std::size_t runStart = 0;  // the start of the plain keys not yet appended
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto byte = static_cast<uint8_t>(bytes[i]);
    State before = state_;
    bool taken = true;  // false: the byte ends what came before and is looked at again
    switch (state_) {
      case State::Keys:
        if (bytes[i] == kEsc) {
          keys.append(bytes.substr(runStart, i - runStart));
          state_ = State::Escape;
        }
        break;
      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
          parameters_ = false;
        } else if (byte == 'O') {
          state_ = State::Ss3;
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
        }
        break;
      case State::CsiLinux:
        state_ = State::Keys;
        break;
    }
    if (taken) ++i;
    if (before != State::Keys || state_ != State::Keys) runStart = i;
  }
  if (state_ == State::Keys) keys.append(bytes.substr(runStart));
  lastByteMs_ = nowMs;
}

void CallerKeyFilter::Expire(long long nowMs, std::string& keys) {
  if (state_ == State::Keys || nowMs < DueMs()) return;
  if (state_ == State::Escape) keys += kEsc;
  state_ = State::Keys;
}

long long CallerKeyFilter::DueMs() const {
  return state_ == State::Keys ? -1 : lastByteMs_ + kLoneEscapeMs;
}
