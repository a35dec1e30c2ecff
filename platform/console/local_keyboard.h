#pragma once
// The sysop's keyboard: bytes from a descriptor (or given as a script) decoded into PC key codes,
// an extended key being 0 followed by its scan code.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "util/scan_codes.h"

// An escape sequence that a terminal sends for an extended key.
struct KeySequence {
  std::string bytes;
  uint8_t scanCode;
};

// The xterm sequences of F1 to F10 and Alt-D.
std::vector<KeySequence> XtermKeySequences();

// Moves decoded keys from `pending` into `keys`. A known sequence becomes 0 and its scan code;
// every other byte is a key of its own. The start of a sequence at the end of `pending` is kept
// for more bytes unless `inputComplete`.
void DecodeKeys(std::string& pending, bool inputComplete, const std::vector<KeySequence>& known,
                std::deque<uint8_t>& keys);

struct LocalKeyboard {
  int fd = -1;  // -1: no descriptor (no local keys, or only scripted ones)
  bool ended = true;  // true until a descriptor is attached, and after its end of file
  std::string pending;
  std::deque<uint8_t> keys;
  std::vector<KeySequence> sequences = XtermKeySequences();
};

void KeyboardAttach(LocalKeyboard& keyboard, int fd);
void KeyboardScript(LocalKeyboard& keyboard, std::string_view bytes);
void KeyboardAddSequence(LocalKeyboard& keyboard, std::string_view bytes, uint8_t scanCode);
// Reads what the descriptor holds now, without blocking; true when a key is ready.
bool KeyboardKeyReady(LocalKeyboard& keyboard);
// The next key code; 0 when none is ready.
uint8_t KeyboardReadKey(LocalKeyboard& keyboard);
int KeyboardDescriptor(const LocalKeyboard& keyboard);
