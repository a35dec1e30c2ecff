#pragma once
// TVOTE.DAT read for looking at (a read-only file too), as show, queue decide and check read
// it; never ends the run.

#include <cstddef>
#include <optional>
#include <string>

#include "vote/vote_config.h"

struct ConfigFileRead {
  int found = kDosOk;      // ResolveDosPath's answer for the name
  std::string path;        // its host path
  std::string unreadable;  // why the file cannot be read, in words ("" when it was read)
  std::size_t size = 0;    // the bytes read
  std::optional<VoteConfig> config;  // read and long enough for its record

  bool ShortFile() const { return found == kDosOk && unreadable.empty() && !config; }
};

ConfigFileRead ReadConfigFile();
