#pragma once
// The parts the door kit works through: the caller's line, the sysop's console and the hooks of
// the waits for output room. The program builds them (the door's main, the sysop tool's
// preview, each test) and hands them over for as long as a KitPartsInUse lives; the kit's
// operations reach them through Parts(). Session stays the record of the caller's session.

#include "platform/console/local_console.h"
#include "platform/line/fossil_driver.h"
#include "platform/run/event_wait.h"

struct KitParts {
  FossilDriver& Line;
  LocalConsole& Console;
  OutputWaitHooks Waits;  // the ones the line and the console were built with
};

// The kit works through `parts` while this lives, and through those handed over before once it
// ends (the tool's preview hands over its own line for a while).
class KitPartsInUse {
 public:
  explicit KitPartsInUse(const KitParts& parts);
  ~KitPartsInUse();
  KitPartsInUse(const KitPartsInUse&) = delete;
  KitPartsInUse& operator=(const KitPartsInUse&) = delete;

 private:
  KitParts parts_;
  const KitParts* before_;
};

// The parts handed over last; the kit used before any were is a fault, named on standard error.
const KitParts& Parts();

// What the door wrote leaves: the caller's line drains, the local screen is refreshed. Every wait
// begins so, and the door does it before a pause.
void LetOutputLeave();
