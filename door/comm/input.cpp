#include "door/comm/input.h"

#include <algorithm>
#include <string>

#include "door/comm/fossil.h"
#include "door/comm/output.h"
#include "door/screen/status_line.h"
#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "door/session/session_poll.h"
#include "platform/console/local_console.h"
#include "platform/run/clock.h"
#include "platform/run/event_wait.h"
#include "util/limited_text.h"
#include "util/control_codes.h"
#include "util/scan_codes.h"

namespace {

constexpr uint8_t kCtrlP = 16;
constexpr uint8_t kSpace = 32;
constexpr uint8_t kDel = 127;
// The line buffer holds 255 characters with the CR.
constexpr int kLongestLine = static_cast<int>(kMaxTextLength) - 1;

uint8_t UpperKey(uint8_t key) { return key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key; }

// The earlier of two due times, -1 standing for none.
int EarlierDue(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// Lets output leave, then sleeps in the kernel until a key, a hang-up or the next clock slot. A
// line that took nothing for the send bound ends the run at the caller's next poll.
void SleepUntilActivity() {
  LetOutputLeave();
  FossilDriver& line = Parts().Line;
  LocalConsole& console = Parts().Console;
  ActivityWatch watch;
  watch.inputs = {line.InputDescriptor(), LocalKeyDescriptor(console)};
  watch.inputHeld = line.InputBuffered() || LocalKeyBuffered(console) || line.SendTimedOut();
  watch.msUntilDue = EarlierDue(line.MsUntilInputDue(), LocalMsUntilKeyDue(console));
  WaitForActivity(watch, MsToNextSlot());
}

// A local key; an extended key comes back as its scan code with ExtendedKey set.
uint8_t ReadLocalKey() {
  uint8_t key = LocalReadKey(Parts().Console);
  if (key != 0) return key;
  Session.ExtendedKey = true;
  return LocalReadKey(Parts().Console);
}

void HandleSysopKey(uint8_t scan) {
  if (scan == kScanF1 || scan == kScanF2) {
    SelectStatusPage(static_cast<uint8_t>(scan - kScanF1 + 1));
    Session.ExtendedKey = false;
  } else if (scan >= kScanF3 && scan <= kScanF9) {
    SelectStatusPage(static_cast<uint8_t>(scan - kScanF1 + 1));
  } else if (scan == kScanF10) {
    SelectStatusPage(kHiddenStatusPage);
  } else if (scan == kScanAltD) {
    Session.Snoop = Session.LocalMode ? true : !Session.Snoop;
    ShowStatusLine();
  } else {
    Session.ExtendedKey = false;
  }
}

// How GetLine treats a key code.
enum class LineKey { Nothing, Erase, End, Text };

// Only printable keys join the line: a control byte in a stored comment would act on every
// later reader's screen (a bell, a clear, a forged line).
LineKey ClassifyLineKey(uint8_t key) {
  if (key == kBs || key == kCtrlP || key == kDel) return LineKey::Erase;
  if (key == kCr) return LineKey::End;
  return key >= kSpace && key < kDel ? LineKey::Text : LineKey::Nothing;
}

void SendInCurrentColour(std::string_view text) {
  SendText(Session.CurBack, Session.CurFore, Session.CurBlink, text);
}

}  // namespace

uint8_t ReadRawKey() {
  if (CallerKeyWaiting()) {
    PollSession();
    return FossilReceive(Session.ComPort);
  }
  if (LocalKeyPressed(Parts().Console)) {
    PollSession();
    return ReadLocalKey();
  }
  uint8_t key = 0;
  Session.InactiveLeft = Session.InactiveLimit;
  for (;;) {
    Session.Waiting = true;
    PollSession();
    if (LocalKeyPressed(Parts().Console)) {
      key = ReadLocalKey();
      break;
    }
    if (CallerKeyWaiting()) break;
    SleepUntilActivity();
  }
  // A caller's key that came meanwhile wins over the local one.
  if (CallerKeyWaiting()) key = FossilReceive(Session.ComPort);
  Session.Waiting = false;
  PollSession();
  return key;
}

uint8_t GetKey() {
  Session.ExtendedKey = false;
  for (;;) {
    PollSession();
    Session.InactiveLeft = Session.InactiveLimit;
    for (;;) {
      Session.Waiting = true;
      PollSession();
      Session.Waiting = false;
      if (LocalKeyPressed(Parts().Console) || CallerKeyWaiting()) break;
      SleepUntilActivity();
    }
    if (!LocalKeyPressed(Parts().Console)) return ReadRawKey();
    uint8_t key = LocalReadKey(Parts().Console);
    if (key != 0) return key;
    Session.ExtendedKey = true;
    HandleSysopKey(LocalReadKey(Parts().Console));
  }
}

void SelectStatusPage(uint8_t page) {
  Session.StatusLine = true;
  Session.StatusPage = page;
  if (page == kHiddenStatusPage) {
    Session.StatusLine = false;
    int col = LocalWhereX(Parts().Console);
    int row = LocalWhereY(Parts().Console);
    for (int statusRow = kStatusTopRow; statusRow <= kStatusBottomRow; ++statusRow) {
      LocalGotoXY(Parts().Console, 1, statusRow);
      LocalClrEol(Parts().Console);
    }
    LocalGotoXY(Parts().Console, col, row);
  }
  LocalStatusLineShown(Parts().Console, Session.StatusLine);
  if (Session.StatusLine) ShowStatusLine();
}

void GetLine(std::string& result, std::string_view echo, int upper, int maxLen) {
  if (maxLen > kLongestLine) maxLen = kLongestLine;
  std::string line;
  for (;;) {
    uint8_t key = GetKey();
    // The key that follows a sysop key in the same wait carries its mark and is dropped.
    while (Session.ExtendedKey) key = GetKey();
    LineKey kind = ClassifyLineKey(key);
    if (kind == LineKey::End) break;
    if (kind == LineKey::Erase && !line.empty()) {
      line.pop_back();
      EraseBack(' ');
    } else if (kind == LineKey::Text) {
      if (upper == 1) key = UpperKey(key);
      if (static_cast<int>(line.size()) >= maxLen) {
        SendInCurrentColour(std::string(1, static_cast<char>(kBel)));
      } else {
        line += static_cast<char>(key);
        SendInCurrentColour(echo.empty() ? std::string(1, static_cast<char>(key))
                                         : std::string(echo.substr(0, 1)));
      }
    }
  }
  result = line;
  NewLine();
  if (Session.StatusLine) ShowStatusLine();
}

std::string AskYesNo(std::string_view prompt, uint8_t fore) {
  SendText(0, fore, 0, prompt);
  uint8_t key = 0;
  do {
    key = UpperKey(GetKey());
  } while (key != 'Y' && key != 'N');
  std::string answer(1, static_cast<char>(key));
  SendText(0, fore, 0, answer);
  // The count is a byte: a prompt of 255 characters erases nothing.
  auto erase = static_cast<uint8_t>(prompt.size() + 1);
  for (int i = 0; i < erase; ++i) EraseBack(' ');
  return answer;
}
