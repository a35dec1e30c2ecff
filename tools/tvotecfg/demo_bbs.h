#pragma once
// A small Renegade BBS for trying the door: RENEGADE.DAT, a user base with a sysop, voters and
// new users, their questionnaire answers, three queued new users with votes and comments, and
// a drop file for one of the demo callers.

#include <string>
#include <string_view>

enum class DemoRole { Voter, NewUser, Sysop };

struct DemoCaller {
  std::string firstName;
  std::string lastName;
  int security = 0;
};

DemoCaller DemoCallerFor(DemoRole role);

// Writes the BBS files and the door files into the current directory; false (after a message
// naming the file) when one cannot be written.
bool LayOutDemoBbs(std::string_view command);
// DORINFO1.DEF for a local session (port COM0) of the role's caller.
bool WriteDemoDorinfo(std::string_view command, DemoRole role);
