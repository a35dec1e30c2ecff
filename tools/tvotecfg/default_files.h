#pragma once
// The door files that `tvotecfg init` writes: TVOTE.DAT, TSTRING.TXT and the screens.

#include <string>
#include <vector>

#include "vote/vote_config.h"

struct DoorFile {
  std::string name;
  std::string bytes;
};

VoteConfig DefaultVoteConfig();
// The 21 prompt lines, in file order, without line ends.
std::vector<std::string> DefaultPromptLines();
// TVOTE.DAT, TSTRING.TXT, TOPMENU.ANS, NUVMENU.ANS, NUVINFO.ANS, ADDEDNUV.ANS, NUV3.ANS and
// VOTEWEL1.ANS, in that order.
std::vector<DoorFile> DefaultDoorFiles();
