#pragma once
// What can be wrong with the vote queue's entries, reported for the sysop. What can be mended
// without losing a vote is decided by the queue's repair rules (vote/queue_repair.h), which
// --repair applies; everything else (a voter twice, counts that do not add up, a name that
// differs from the user file) is the sysop's to decide.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/tvotecfg/user_base.h"
#include "vote/queue_repair.h"
#include "vote/vote_config.h"

struct QueueFinding {
  std::string text;
  bool mendable = false;
};

// `records` are the whole records of TNUV.DAT in file order; `config` is TVOTE.DAT when it
// could be read; `users` is the user base (its users may be empty when it could not be read).
std::vector<QueueFinding> AuditQueue(const std::vector<RecordBytes>& records,
                                     const std::optional<VoteConfig>& config, const UserBase& users);
