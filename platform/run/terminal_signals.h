#pragma once
// Signals that stop or end the process give the terminals back first: the caller's line and the
// sysop's terminal get the settings the door found, and the full-screen view is left. SIGTSTP
// then stops the door; SIGCONT takes the terminals raw again and asks for the view anew. A
// handler only calls tcsetattr and write (both async-signal-safe), so all it uses is prepared
// when a terminal is taken.

#include <termios.h>

#include <string_view>

// A terminal the door changed: its settings as found and as the door set them. Returns the
// handle that Release takes once the door has put the terminal back itself (0: no room left).
int KeepTerminalForSignals(int fd, const termios& found, const termios& door);
void ReleaseTerminalForSignals(int handle);

// The bytes that leave and enter the full-screen view again, while it is shown; empty for none.
void SetFullScreenSequences(std::string_view leave, std::string_view enter);

// Catches SIGTSTP, SIGCONT and every signal whose default ends the process and that the door
// does not take as a hang-up; one the BBS started the door ignoring stays ignored.
void InstallTerminalSignalHandlers();

// A SIGCONT took the terminals raw again since the last call: the view is to be drawn anew.
bool TakeResumed();
