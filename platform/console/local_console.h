#pragma once
// The sysop's local console: an 80 x 25 screen of cells kept in memory, fed through an ANSI.SYS
// interpreter, shown full-screen when standard output is a terminal, or copied byte for byte to
// standard output as a transcript otherwise; and the local keyboard.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/console/local_screen.h"
#include "platform/run/event_wait.h"

// Where a console's transcript goes instead of standard output: every byte as it is written.
using TranscriptSink = std::function<void(std::string_view)>;

// A local console: its screen, the way it reaches the sysop and the sysop's keys. The program
// builds the one on the process's terminal and hands it to the kit among its parts.
class LocalConsole {
 public:
  // On the process's terminal: the full-screen view or a transcript on standard output, the
  // keys from standard input; a transcript that waits for standard output calls `waits`.
  explicit LocalConsole(const OutputWaitHooks& waits);
  // Off the terminal: the transcript goes to sink, and the keys are these bytes (0 then a scan
  // code for an extended key, or the terminal's sequences); standard input and output stay
  // untouched, and nothing waits.
  LocalConsole(TranscriptSink sink, std::string_view keys);
  ~LocalConsole();
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The operations below work on the console given.

// Its screen.
LocalScreen& ConsoleScreen(LocalConsole& console);

// How the local console reaches the sysop; decided when the caller's line is known, because a
// caller on standard input and output leaves no room for a local screen there. Until then
// output is kept (cells and transcript bytes) and shown once the decision is made; a run that
// ends undecided shows it.
enum class LocalConsoleMode { Undecided, FullScreen, Transcript, Off };
void DecideLocalConsole(LocalConsole& console, bool callerOnStdio);
LocalConsoleMode CurrentLocalConsoleMode(LocalConsole& console);

// What the door writes to its local console (text and ANSI sequences).
void LocalWrite(LocalConsole& console, std::string_view bytes);
// Screen-layer operations of the local console (no output bytes in a transcript).
void LocalGotoXY(LocalConsole& console, int col, int row);
int LocalWhereX(LocalConsole& console);
int LocalWhereY(LocalConsole& console);
void LocalClrEol(LocalConsole& console);
void LocalClrScr(LocalConsole& console);
void LocalSetTextAttr(LocalConsole& console, uint8_t attr);
// Shows what changed since the last refresh (full-screen mode), or holds the door until the
// transcript has left (transcript mode); called before every wait.
void RefreshLocalConsole(LocalConsole& console);
// The status line's rows: a terminal of fewer rows keeps them on its last ones.
void LocalStatusLineShown(LocalConsole& console, bool shown);

// Local keyboard: a key code, 0 followed by the PC scan code for an extended key.
bool LocalKeyPressed(LocalConsole& console);
uint8_t LocalReadKey(LocalConsole& console);
int LocalKeyDescriptor(LocalConsole& console);  // -1 when there are no local keys
bool LocalKeyBuffered(LocalConsole& console);
// Milliseconds until an ESC held for what may follow it is due as the key ESC; -1 for none.
int LocalMsUntilKeyDue(LocalConsole& console);
