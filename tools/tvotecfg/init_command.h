#pragma once
// Writing the default door files into the current directory.

#include <string>
#include <string_view>
#include <vector>

struct DoorFilesWritten {
  bool ok = true;  // false when a file could not be written (reported on standard error)
  std::vector<std::string> written;  // host paths
  std::vector<std::string> kept;     // host paths of files that were there already
};

// Writes each default file that is absent (all of them with `force`), and an empty TNUV.DAT
// when there is no queue, which is never replaced.
DoorFilesWritten WriteDoorFiles(std::string_view command, bool force);
