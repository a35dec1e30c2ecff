#pragma once
// The BBS's user base as the door finds it: RENEGADE.DAT's paths resolved the door's way, and
// the names in USERS.DAT. Read-only, and never ends the run: what cannot be read is described.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vote/bbs_files.h"

struct UserBase {
  std::optional<BbsConfig> config;  // RENEGADE.DAT's record 0, when it could be read
  std::string usersPath;            // host path of USERS.DAT ("" when it does not resolve)
  std::string indexPath;            // host path of USERS.IDX
  std::string answersPath;          // host path of NEWUSER.ASW
  std::vector<std::vector<uint8_t>> users;  // USERS.DAT's whole records
  bool usersRead = false;
  std::vector<std::vector<uint8_t>> index;  // USERS.IDX's whole records
  bool indexRead = false;
  std::vector<std::string> problems;  // in plain words, for the sysop
  std::string usersUnread;            // the problem that kept USERS.DAT out ("" when read)
};

// Reads RENEGADE.DAT in the current directory and the user file it points to.
UserBase LoadUserBase();

// The name in record `user`, when USERS.DAT holds that record.
std::optional<std::string> UserName(const UserBase& base, int user);
// "Name (#12)", or "#12" when the record is not in USERS.DAT.
std::string UserLabel(const UserBase& base, int user);
