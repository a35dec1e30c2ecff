/*
 * Reads no clock and never waits: a pause returns at once.
 */
#include "platform/clock.h"

DosClock ReadDosClock() { return {}; }
int MsToNextSlot() { return 5000; }
void PauseMs(int) {}
