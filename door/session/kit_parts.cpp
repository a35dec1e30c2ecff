/*
 * Keeps a pointer to the parts in use. Each KitPartsInUse points it at its own copy and later
 * restores the earlier pointer, so nested ones must end in reverse order.
 */
#include "door/session/kit_parts.h"

#include <cstdlib>

#include "platform/run/stderr_line.h"

namespace {

const KitParts* inUse = nullptr;

}  // namespace

KitPartsInUse::KitPartsInUse(const KitParts& parts) : parts_(parts), before_(inUse) {
  inUse = &parts_;
}

KitPartsInUse::~KitPartsInUse() { inUse = before_; }

const KitParts& Parts() {
  if (inUse == nullptr) {
    WriteStderrLine("no line and console were handed to the door kit");
    std::abort();
  }
  return *inUse;
}

void LetOutputLeave() {
  Parts().Line.Drain();
  RefreshLocalConsole(Parts().Console);
}
