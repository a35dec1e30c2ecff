#pragma once
// The door kit's record of the caller's session, its switches and the kit's state.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/line/fossil_driver.h"
#include "util/limited_text.h"

// A hook may carry what it works on: the door's exit hook holds its own run.
using DoorProcedure = std::function<void()>;

// The exit hook a session starts with: it does nothing.
void NoExitHook();

// Whether the waits for a lock or for output room poll the session: not before start-up, while
// the run goes on, and no more once it has ended.
enum class WaitPolling : uint8_t { NotStarted, Running, Ended };

// Each initialiser is the field's start-up value, which SetDoorDefaults gives again.
struct DoorSession {
  // Caller and BBS, from the drop file.
  LimitedText<255> BbsName{"BBS"};
  LimitedText<35> SysopName{"Sysop"};
  LimitedText<35> SysopFirst;
  LimitedText<35> SysopLast;
  LimitedText<35> UserName;
  LimitedText<35> FirstName;
  LimitedText<35> LastName;
  LimitedText<255> Location;
  LimitedText<35> BaudText;
  uint8_t ComPort = 0;
  bool LocalMode = true;
  uint8_t AnsiGraphics = 0;
  int16_t TimeLeft = 5;
  int16_t Security = 0;
  LimitedText<20> StartDate;
  LimitedText<10> StartTime;
  // The node number that DOOR32.SYS or DOOR.SYS names; 0 when the drop file names none.
  int16_t NodeNumber = 0;
  // DOOR32.SYS's own line for the caller; unset, the port's line is the one DOOR_COMn names.
  std::optional<HandedLine> DropFileLine;

  // Kit switches and detected values.
  bool DebugLog = false;
  bool OutBuff = false;
  bool DesqView = false;     // no effect here: no multitasker hands out a window buffer
  bool ShareLoaded = false;  // no effect here: every record file is locked by the platform
  bool Snoop = true;
  bool StatusLine = false;
  uint8_t StatusPage = 1;
  DoorProcedure ExitHook = NoExitHook;

  // Input and time keeping.
  uint8_t InactiveLimit = 5;
  uint8_t InactiveLeft = 5;
  bool Waiting = false;
  bool Polling = false;  // a PollSession is under way
  WaitPolling WaitPolls = WaitPolling::NotStarted;
  long long LastPollMs = -1;  // the steady clock at the last PollSession; -1: never
  // When a wait for output room last asked to go on, and the answer, given again for a while.
  long long LastOutputWaitAskMs = -1;
  bool OutputWaitGoesOn = true;
  uint16_t LastSlot = 0;
  uint16_t LastMinute = 0;
  bool ExtendedKey = false;

  // Output colour cache.
  uint8_t CurBack = 0;
  uint8_t CurFore = 15;
  uint8_t CurBlink = 0;

  // FOSSIL.
  bool FossilFound = false;
  uint8_t FossilInitFn = 0;

  // Status line pages 1 to 10 (index 0 unused).
  std::array<LimitedText<78>, 11> StatusTop{};
  std::array<LimitedText<78>, 11> StatusBottom{};

  // The local screen's place as DOS knew it; the kit writes the in-memory local screen.
  uint16_t VideoBase = 0xB800;  // no effect here
  uint16_t VideoSeg = 0xB800;   // no effect here
  uint16_t VideoOfs = 0;        // no effect here
  bool SnowCheck = false;       // no effect here: no write waits for a display retrace
};

extern DoorSession Session;
