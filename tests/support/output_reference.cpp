/*
 * Writes text, colours and line ends a character at a time, to the caller through SendByte and to
 * the local console through LocalWrite, as the Session's flags direct. The text calls share one
 * routine, which sends a colour sequence only when the colours differ from those the Session
 * remembers. Two tables give these calls and the door's own the same shape, so one script can
 * drive either.
 */
#include "support/output_reference.h"

#include <string>

#include "door/comm/fossil.h"
#include "door/comm/output.h"
#include "door/screen/status_line.h"
#include "door/session/door_session.h"
#include "door/session/session_poll.h"
#include "door/session/kit_parts.h"
#include "platform/console/local_console.h"
#include "util/control_codes.h"
#include "util/limited_text.h"
#include "util/text_helpers.h"

namespace output_reference {
namespace {

void LocalChar(char c) { LocalWrite(Parts().Console, std::string_view(&c, 1)); }

// Foregrounds 8 to 15 become 0 to 7 with the bright digit set. Black behind 15 gives
// ESC[0;1;37;40m steady and ESC[1;5;37;40m blinking; the blinking form has no leading reset.
std::string ColourSequence(uint8_t back, uint8_t fore, uint8_t blink) {
  int bright = 0;
  if (fore > 7) {
    fore = static_cast<uint8_t>(fore - 8);
    bright = 1;
  }
  std::string sequence = blink == 1 ? "\x1b[" + NumberText(bright) + ";5"
                                    : "\x1b[0;" + NumberText(bright);
  sequence += ";3" + NumberText(AnsiColourOfPc(fore)) + ";4" + NumberText(AnsiColourOfPc(back)) +
              "m";
  return sequence;
}

void SendString(std::string_view text, bool lineEnd, uint8_t back, uint8_t fore, uint8_t blink) {
  std::string full(text);
  if (lineEnd) full += "\r\n";
  // The cut comes after the line end is added, so a 254-character line keeps its CR but loses its
  // LF.
  full = CutText(full);
  PollSession();
  if (fore != Session.CurFore || back != Session.CurBack || blink != Session.CurBlink) {
    // Remembered even when SetColour sends nothing because ANSI is off, so the same colours are
    // not tried again for the next text.
    Session.CurBack = back;
    Session.CurFore = fore;
    Session.CurBlink = blink;
    PollSession();
    SetColour(back, fore, blink);
  }
  for (char c : full) {
    if (Session.LocalMode) {
      LocalChar(c);
    } else {
      SendByte(static_cast<uint8_t>(c));
      // The bell reaches the caller but not a watching sysop; in a local session it goes to the
      // console.
      if (Session.Snoop && c != kBel) LocalChar(c);
    }
  }
  // A text that cleared the local screen has the status rows drawn again after it.
  const bool clears = full.find(kAnsiClear) != std::string::npos || full.find(kFf) != std::string::npos;
  if ((Session.LocalMode || Session.Snoop) && Session.StatusLine && clears) ShowStatusLine();
  PollSession();
}

}  // namespace

// Leaves the Session's remembered colours alone, so a later text in those colours sends no
// sequence of its own. The local screen gets the sequence whether or not Snoop is on.
void SetColour(uint8_t back, uint8_t fore, uint8_t blink) {
  if (Session.AnsiGraphics != 1) return;
  for (char c : ColourSequence(back, fore, blink)) {
    if (!Session.LocalMode) SendByte(static_cast<uint8_t>(c));
    LocalChar(c);
  }
}

void SendText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  SendString(text, false, back, fore, blink);
}

void SendLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  SendString(text, true, back, fore, blink);
  if (Session.StatusLine) GuardStatusLine();
}

void NewLine() {
  if (!Session.LocalMode) {
    SendByte('\r');
    SendByte('\n');
  }
  if (Session.Snoop || Session.LocalMode) {
    LocalWrite(Parts().Console, "\r\n");
    if (Session.StatusLine) GuardStatusLine();
  }
}

// With a space, the cell to the left is blanked and the cursor ends on it. The session is polled
// only when there is a caller.
void EraseBack(char ch) {
  if (!Session.LocalMode) {
    PollSession();
    SendByte(kBs);
    SendByte(static_cast<uint8_t>(ch));
    SendByte(kBs);
  }
  LocalChar(kBs);
  LocalChar(ch);
  LocalChar(kBs);
}

void SendShownText(std::string_view text) {
  for (char c : text) {
    if (!Session.LocalMode) SendByte(static_cast<uint8_t>(c));
    // Snoop alone decides here, in a local session too.
    if (!Session.Snoop) continue;
    LocalChar(c);
    // Checked after each character, so the cursor is back on the last text row before the next one
    // is written.
    if (Session.StatusLine && LocalWhereY(Parts().Console) > kLastTextRow) {
      GuardStatusLine();
      LocalGotoXY(Parts().Console, LocalWhereX(Parts().Console), kLastTextRow);
    }
  }
}

// The leading :: picks the door's calls; the bare names below are this namespace's. Both lists
// must keep the order of the struct's fields.
const OutputCalls kBlockCalls{::SetColour, ::SendText, ::SendLine, ::NewLine, ::EraseBack};
const OutputCalls kByteCalls{SetColour, SendText, SendLine, NewLine, EraseBack};

void WriteOutputScript(const OutputCalls& w, std::string_view text) {
  int step = 0;
  while (!text.empty()) {
    std::size_t cut = text.find('\n');
    cut = cut == std::string_view::npos ? text.size() : cut + 1;
    // 700 characters without a line feed go out as pieces of 300, 300 and 100.
    if (cut > 300) cut = 300;  // past the 255-character cut of a text
    const std::string_view piece = text.substr(0, cut);
    text.remove_prefix(cut);
    const auto colour = static_cast<uint8_t>(step % 16);
    // The step has moved on by the time a case runs: step 11 takes colour 11, then background 12 %
    // 8 = 4 and blink 1, as 12 divides by 3.
    switch (step++ % 5) {
      case 0:
        w.sendText(0, colour, 0, piece);
        break;
      case 1:
        w.sendLine(static_cast<uint8_t>(step % 8), colour, step % 3 == 0 ? 1 : 0, piece);
        break;
      case 2:
        w.sendText(0, 7, 0, piece);
        w.newLine();
        break;
      case 3:
        w.setColour(1, colour, 1);
        // The piece before this one left 0, 7, 0 remembered, so the byte-at-a-time text sends no
        // sequence and stays in the colour just set.
        w.sendText(0, 7, 0, piece);
        w.eraseBack(' ');
        break;
      default:
        w.sendLine(0, 7, 0, piece);
        break;
    }
  }
}

}  // namespace output_reference
