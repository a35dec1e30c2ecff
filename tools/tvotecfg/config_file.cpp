/*
 * Resolves, reads and decodes the file in that order and returns at the first step that fails, so
 * `found`, `unreadable` and `config`, looked at in turn, tell the caller how far it got.
 */
#include "tools/tvotecfg/config_file.h"

#include <cstdint>
#include <span>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/host_files.h"

ConfigFileRead ReadConfigFile() {
  ConfigFileRead read;
  read.found = ResolveDosPath(kConfigFileName, read.path);
  if (read.found != kDosOk) return read;
  const std::optional<std::string> bytes = ReadWholeFile(read.path, &read.unreadable);
  if (!bytes) return read;
  read.size = bytes->size();
  read.config =
      VoteConfigFromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  return read;
}
