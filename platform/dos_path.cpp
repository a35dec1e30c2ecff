/*
 * Copies the DOS path unchanged as the host path and reports success.
 */
#include "platform/dos_file.h"

int ResolveDosPath(std::string_view dosPath, std::string& hostPath) {
  hostPath = std::string(dosPath);
  return kDosOk;
}
