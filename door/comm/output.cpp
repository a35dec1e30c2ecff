/*
 * Text goes through SendString, which polls the session, sends a colour sequence only when the
 * colour differs from the one kept in Session, then writes to the line, with a local copy when
 * Snoop is on. A local session writes to the console alone. While the status line is shown, the
 * calls that end a line also scroll the text rows to keep the cursor above it.
 */
#include "door/comm/output.h"

#include <string>

#include "door/comm/fossil.h"
#include "door/screen/screen_manager.h"
#include "door/screen/status_line.h"
#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "door/session/session_poll.h"
#include "platform/console/local_console.h"
#include "util/code_scanner.h"
#include "util/control_codes.h"
#include "util/limited_text.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A bell rings only at the caller's end: the sysop watching sees the run without it.
constexpr auto kBells = MarkTable(std::string_view(&kBel, 1));

void LocalWriteWithoutBells(std::string_view text) {
  // Each bell splits the text: A, bell, B is written as A and then B.
  ScanCodes(
      kBells, text, [](std::string_view run) { LocalWrite(Parts().Console, run); },
      [](bool, std::string_view from) { return from.substr(1); });
}

// Both sides get the same bytes: the caller unless LocalMode is set, the local screen always.
void SendBoth(std::string_view bytes) {
  SendBlock(bytes);
  LocalWrite(Parts().Console, bytes);
}

// A text that clears the local screen clears the status rows with it: they are drawn again at
// once, not at the clock's next slot.
void KeepStatusRowsAfterClear(std::string_view text) {
  if (!Session.StatusLine) return;
  if (text.find(kAnsiClear) != std::string_view::npos || text.find(kFf) != std::string_view::npos) {
    ShowStatusLine();
  }
}

// The cut comes after the line end is added, so the limit covers both: at 255 characters, a text
// of 254 keeps the CR but loses the LF.
std::string WithLineEnd(std::string_view text, bool lineEnd) {
  std::string full(text);
  if (lineEnd) full += kLineEnd;
  return CutText(full);
}

}  // namespace

void SetColour(uint8_t back, uint8_t fore, uint8_t blink) {
  if (Session.AnsiGraphics != 1) return;
  SendBoth(ColourSequence(back, fore, blink));
}

void SendString(std::string_view text, LineEndMode mode, uint8_t back, uint8_t fore,
                uint8_t blink) {
  std::string full = WithLineEnd(text, mode == LineEndMode::CrLf);
  PollSession();
  if (fore != Session.CurFore || back != Session.CurBack || blink != Session.CurBlink) {
    // The colour is stored even when SetColour then sends nothing because AnsiGraphics is not 1.
    Session.CurBack = back;
    Session.CurFore = fore;
    Session.CurBlink = blink;
    PollSession();
    SetColour(back, fore, blink);
  }
  if (Session.LocalMode) {
    LocalWrite(Parts().Console, full);
  } else {
    SendBlock(full);
    if (Session.Snoop) LocalWriteWithoutBells(full);
  }
  if (Session.LocalMode || Session.Snoop) KeepStatusRowsAfterClear(full);
  PollSession();
}

void SendLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  SendString(text, LineEndMode::CrLf, back, fore, blink);
  if (Session.StatusLine) GuardStatusLine();
}

void SendText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  SendString(text, LineEndMode::NoCrLf, back, fore, blink);
}

void NewLine() {
  SendBlock(kLineEnd);
  if (Session.Snoop || Session.LocalMode) {
    LocalWrite(Parts().Console, kLineEnd);
    if (Session.StatusLine) GuardStatusLine();
  }
}

void EraseBack(char ch) {
  if (!Session.LocalMode) PollSession();
  // Back, overwrite, back again: the cursor ends on the cell just overwritten, so the next
  // character lands there.
  const char erase[] = {kBs, ch, kBs};
  SendBoth(std::string_view(erase, sizeof erase));
}

void ClearScreen() {
  LocalSetTextAttr(Parts().Console, kGreyOnBlack);
  bool ansi = Session.AnsiGraphics != 0;
  if (Session.StatusLine) {
    // The status line must survive, so even an ANSI caller gets a form feed here.
    if (!Session.LocalMode) SendByte(kFf);
    for (int row = 1; row <= kLastTextRow; ++row) {
      if (Session.Snoop) {
        LocalGotoXY(Parts().Console, 1, row);
        LocalClrEol(Parts().Console);
      }
    }
    LocalGotoXY(Parts().Console, 1, 1);
  } else if (ansi) {
    // SendText leaves 15 on 0 as the current colour, and in a remote session Snoop decides whether
    // the local screen clears too.
    SendText(0, 15, 0, kAnsiClear);
  } else {
    LocalClrScr(Parts().Console);
    SendByte(kFf);
  }
}

void LocalString(std::string_view text, bool withLineEnd, uint8_t back, uint8_t fore,
                 uint8_t blink) {
  uint8_t savedBack = Session.CurBack;
  uint8_t savedFore = Session.CurFore;
  uint8_t savedBlink = Session.CurBlink;
  std::string full = WithLineEnd(text, withLineEnd);
  // SetColour reaches the caller as well and leaves the Cur fields alone, so both ends have to be
  // set back to the saved colour after the text.
  SetColour(back, fore, blink);
  LocalWrite(Parts().Console, full);
  KeepStatusRowsAfterClear(full);
  SetColour(savedBack, savedFore, savedBlink);
}

void LocalLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  LocalString(text, true, back, fore, blink);
  if (Session.StatusLine) GuardStatusLine();
}

void GuardStatusLine() {
  LocalConsole& console = Parts().Console;
  int col = LocalWhereX(console);
  if (LocalWhereY(console) <= kLastTextRow) return;
  // A line end on the last text row can put the cursor on a status row. Only the text rows scroll,
  // and the cursor goes back to its old column on the last of them.
  ScrollUp(ConsoleScreen(console), 1, 1, kScreenCols, kLastTextRow);
  LocalGotoXY(console, 1, kLastTextRow);
  LocalWrite(console, kLineEnd);
  LocalGotoXY(console, col, kLastTextRow);
}
