// The drop file: any bytes as DORINFO1.DEF, read and taken into the session.
#include <cstddef>
#include <cstdint>

#include "door/session/dorinfo.h"
#include "fuzz_support.h"
#include "platform/files/dos_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  WriteScratchFile("DORINFO1.DEF", InputText(data, size));
  ResetKit();
  RunHalting([] {
    TextFile file;
    if (OpenTextFile(file, "DORINFO1.DEF") != kDosOk) return;
    SetDorinfoFields(ReadDorinfo(file));
  });
  return 0;
}
