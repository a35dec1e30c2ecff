#pragma once
// The wake pipe: a signal handler writes a byte to it, so that a wait sleeping in the kernel
// wakes at once.

// Opens the pipe, once; without one a wait sleeps to its time-out.
void OpenWakePipe();
// Wakes a sleeping wait at once; async-signal-safe.
void WakeTheWait();
// The end a wait watches; -1 while there is no pipe.
int WakeDescriptor();
// Reads away what woke the last wait, so that the next one sleeps.
void EmptyWakePipe();
