#pragma once
// The sysop's keyboard: bytes from a descriptor (or given as a script) decoded into PC key codes,
// an extended key being 0 followed by its scan code. The terminal's key sequences are read as
// the PC keyboard's extended keys: F1 to F10 and Alt-D are the sysop's keys, every other
// sequence (cursor keys, Home, End, Insert, Delete, Page Up/Down, F11, F12, Alt keys) is a key
// the door has no use for and is dropped whole.

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "util/key_sequences.h"

// The xterm sequences of F1 to F10 and Alt-D.
std::vector<KnownKeySequence> XtermKeySequences();

struct LocalKeyboard {
  int fd = -1;  // -1: no descriptor (no local keys, or only scripted ones)
  bool ended = true;  // true until a descriptor is attached, and after its end of file
  KeySequenceFilter filter{XtermKeySequences(), AltKeys::AreSequences};
  std::deque<uint8_t> keys;
};

void KeyboardAttach(LocalKeyboard& keyboard, int fd);
void KeyboardScript(LocalKeyboard& keyboard, std::string_view bytes);
// The terminal's own sequence for an extended key (from its terminfo entry).
void KeyboardAddSequence(LocalKeyboard& keyboard, std::string_view bytes, uint8_t scanCode);
// Reads what the descriptor holds at `nowMs`, without blocking; true when a key is ready.
bool KeyboardKeyReady(LocalKeyboard& keyboard, long long nowMs);
// The next key code at `nowMs`; 0 when none is ready.
uint8_t KeyboardReadKey(LocalKeyboard& keyboard, long long nowMs);
int KeyboardDescriptor(const LocalKeyboard& keyboard);
// Milliseconds from `nowMs` until a held ESC is due as its key, or -1 while nothing is held.
int KeyboardMsUntilDue(const LocalKeyboard& keyboard, long long nowMs);
