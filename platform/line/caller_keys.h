#pragma once
// The caller's keys as the door reads them: the sequences a terminal sends for cursor keys,
// Home, End, Insert, Delete and function keys (ESC [ parameters final, ESC O final) are one
// unit each and dropped, so none of their bytes is typed into a line or taken by a menu. An ESC
// followed by another byte, or by nothing within kLoneEscapeMs, is the key ESC. The bytes of a
// sequence may arrive in several blocks; the state is carried from one block to the next.

#include <cstdint>
#include <string>
#include <string_view>

// A terminal sends a key's sequence in one burst; an ESC with nothing after it for this long
// was the ESC key itself.
constexpr int kLoneEscapeMs = 500;

class CallerKeyFilter {
 public:
  // The caller's bytes that arrived at `nowMs`; the keys among them are appended to `keys`.
  void Take(std::string_view bytes, long long nowMs, std::string& keys);
  // Nothing more has arrived by `nowMs`: an ESC held that long becomes its key, and a sequence
  // left unfinished that long is dropped.
  void Expire(long long nowMs, std::string& keys);
  // The moment Expire has something to do, or -1 while nothing is held.
  long long DueMs() const;

 private:
  enum class State : uint8_t { Keys, Escape, Csi, CsiLinux, Ss3 };

  State state_ = State::Keys;
  bool parameters_ = false;  // a parameter or intermediate byte came after ESC [
  long long lastByteMs_ = 0;
};
