#pragma once
// The DOS date and time: local time of the system clock, read through ordinary system calls so
// that libfaketime can move it in tests.

struct DosClock {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

DosClock ReadDosClock();

// The DOS clock as read at `steadyMs` (a SteadyMs reading), read again only when that
// millisecond is not the one of the last reading: a poll made many times a millisecond reads
// the wall clock once in it.
DosClock DosClockAt(long long steadyMs);

// Milliseconds until the clock's next five-second slot begins (1 to 5000).
int MsToNextSlot();

// Milliseconds of a clock that only moves forward, for time-outs (never the time of day).
long long SteadyMs();

// A pause that sleeps in the kernel, a signal not cutting it short; it sends nothing (a door
// lets its output leave first).
void PauseMs(int ms);
