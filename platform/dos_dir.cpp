/*
 * Gives fixed answers without touching the disk: no name exists, and both directory calls succeed.
 */
#include "platform/dos_file.h"

bool FileExists(std::string_view) { return false; }
int GetCurrentDir(std::string& hostDir) {
  hostDir.clear();
  return kDosOk;
}
int ChangeDir(std::string_view) { return kDosOk; }
