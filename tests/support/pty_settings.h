#pragma once
// Terminal settings for tests that hand a door a pty as the caller's line and look at what the
// door did to it.

#include <termios.h>

#include <string>

#include "support/door_process.h"

// A pty as a terminal program leaves it (echo, line editing, CR read as LF), with a speed and
// an erase key of its own, so that settings put back are told from the pty driver's defaults.
termios CookedSettings();

// Every flag, the speeds and the control characters, for comparing settings in one message.
std::string SettingsText(const termios& tio);

// The door's line is raw (no echo, no line editing, no signals, 8 bits) at the speed it had.
void ExpectRawAtTheSameSpeed(DoorProcess& door, const termios& before);
