// A screen file of any bytes shown to a caller (and the sysop's screen with the status line),
// the caller pressing Enter wherever the file waits for it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/screen/show_file.h"
#include "door/session/door_session.h"
#include "fuzz_support.h"

namespace {

constexpr char kCtrlW = 0x17;     // a one-second pause: too slow to fuzz, shown as Ctrl-V
constexpr char kStandIn = 0x16;
constexpr int kEnterKeys = 8;     // then the caller hangs up

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string file(InputText(data, size));
  std::replace(file.begin(), file.end(), kCtrlW, kStandIn);
  WriteScratchFile("FUZZ.ANS", file);
  ResetKit(std::string(kEnterKeys, '\r'));
  Session.UserName = "Fuzzy Caller";
  Session.FirstName = "Fuzzy";
  Session.BaudText = "38400 BAUD,N,8,1";
  Session.StatusLine = (size % 2) == 1;
  RunHalting([] { ShowFile("fuzz.ans"); });
  return 0;
}
