#pragma once
// A terminal's keys as the door reads them: the sequences a terminal sends for cursor keys,
// Home, End, Insert, Delete and function keys (ESC [ parameters final, ESC O final, the Linux
// console's ESC [ [ letter) and, where asked for, Alt keys (ESC and a printable byte) are one
// unit each: a known one becomes its extended key (0 and its PC scan code), every other one is
// dropped, so none of its bytes is typed into a line or taken by a menu. An ESC followed by a
// byte that starts no sequence, or by nothing within kLoneEscapeMs, is the key ESC. The bytes of
// a sequence may arrive in several blocks; the state is carried from one block to the next.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A terminal sends a key's sequence in one burst; an ESC with nothing after it for this long
// was the ESC key itself.
constexpr int kLoneEscapeMs = 500;

// A sequence that stands for an extended key.
struct KnownKeySequence {
  std::string bytes;
  uint8_t scanCode;
};

// Whether ESC and a printable byte is an Alt key (one unit) or the key ESC and that byte.
enum class AltKeys : uint8_t { AreKeys, AreSequences };

class KeySequenceFilter {
 public:
  // Every sequence dropped, and ESC and a byte read as the two keys: the caller's line.
  KeySequenceFilter() = default;
  KeySequenceFilter(std::vector<KnownKeySequence> known, AltKeys alt);
  // One more sequence that stands for an extended key; the first one given for its bytes holds.
  void Know(std::string_view bytes, uint8_t scanCode);

  // The bytes that arrived at `nowMs`; the keys among them are appended to `keys`.
  void Take(std::string_view bytes, long long nowMs, std::string& keys);
  // Nothing more has arrived by `nowMs`: an ESC held that long becomes its key, and a sequence
  // left unfinished that long is dropped.
  void Expire(long long nowMs, std::string& keys);
  // No more bytes will come: what Expire does, at once.
  void Finish(std::string& keys);
  // The moment Expire has something to do, or -1 while nothing is held.
  long long DueMs() const;

 private:
  enum class State : uint8_t { Keys, Escape, Csi, CsiLinux, Ss3 };

  void Hold(uint8_t byte);
  void EndSequence(std::string& keys);

  std::vector<KnownKeySequence> known_;
  AltKeys alt_ = AltKeys::AreKeys;
  State state_ = State::Keys;
  bool parameters_ = false;  // a parameter or intermediate byte came after ESC [
  std::string held_;         // the sequence's bytes so far (its start, for a long one)
  long long lastByteMs_ = 0;
};
