/*
 * Holds the session record the kit's code shares.
 */
#include "door/session/door_session.h"

void NoExitHook() {}

DoorSession Session;
