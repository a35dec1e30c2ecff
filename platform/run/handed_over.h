#pragma once
// The descriptors a program was handed when it started, noted before it opens anything of its
// own. Standard input, output and error that were closed are then opened on /dev/null, so that
// the program's own files and pipes never take their numbers (a report meant for standard error
// would land in a data file). A line named by descriptor is judged against this note: a
// descriptor the BBS did not hand over is never taken for one the program made.

#include <bitset>

class HandedOver {
 public:
  // Descriptors below this bound are noted at start. One above it is judged as it is when
  // asked: the program's own descriptors take the lowest free numbers and never reach so far.
  static constexpr int kNoted = 1024;

  bool WasOpen(int fd) const;

 private:
  friend HandedOver NoteHandedOver();
  std::bitset<kNoted> open_;
};

// Notes which descriptors are open now, then opens each of 0, 1 and 2 that is closed on
// /dev/null. First thing in main; a test notes the descriptors it made as a BBS hands them over.
HandedOver NoteHandedOver();
