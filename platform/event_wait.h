#pragma once
// The door's one way of waiting: pending output leaves, the local screen is refreshed, and the
// process sleeps in the kernel until the caller's line or the local keyboard has input, a
// hang-up signal arrives, or the time-out passes.

void WaitForActivity(int timeoutMs);

// SIGHUP or SIGTERM arrived: the run ends as a carrier loss at the next poll.
bool HangupRequested();
void InstallHangupHandlers();
void ClearHangupForTest();

// A terminal resize (SIGWINCH) wakes the wait, so that the full-screen view is redrawn at once.
void WakeOnTerminalResize();

