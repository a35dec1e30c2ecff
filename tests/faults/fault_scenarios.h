#pragma once
// Fault campaigns against the real door: a BBS with several nodes sharing one queue and one user
// base, callers scripted prompt by prompt, doors killed at seeded random moments, hostile
// callers and broken files. Each campaign returns what it did and every problem it found; the
// quick tests in this directory run small campaigns, bench/ runs long ones.

#include <cstdint>
#include <string>
#include <vector>

struct FaultReport {
  int runs = 0;    // door processes started
  int kills = 0;   // of them killed with SIGKILL
  int inputs = 0;  // hostile inputs or broken files tried
  int repairs = 0;  // times tvotecfg check found damage and --repair mended it
  std::vector<std::string> repaired;  // what each repair mended
  std::vector<std::string> problems;

  void Add(const FaultReport& other);
};

// Doors voting, commenting, joining the queue and removing entries on `nodes` nodes at once,
// round after round until `kills` of them have been killed at random moments (seeded). After
// every round the queue and the user files are checked (tvotecfg check --repair may mend the
// queue, but never by losing a vote).
FaultReport RunCrashCampaign(int kills, int nodes, uint32_t seed);

// `doors` voters at once on one queue entry, `rounds` times: every vote is recorded once and
// every door ends.
FaultReport RunLoadCampaign(int doors, int rounds);

// Callers that send random bytes, telnet negotiation storms, `keyFlood` keys without a pause,
// control codes at every prompt, and hang up at every prompt: every door ends with 0 or 1 in
// time, and the files stay whole. `rounds` repeats the random kinds with fresh seeds.
FaultReport RunHostileCampaign(int rounds, int keyFlood, uint32_t seed);

// Every file the door reads, truncated, oversized, empty, read-only, a directory and random:
// each run ends with exit code 0, 1 or an I/O error number (never a signal or a hang). A voter
// meets each broken file, and with `everyRole` a new user and a sysop in maintenance too.
FaultReport RunBrokenFilesCampaign(uint32_t seed, bool everyRole);
