// The telnet line: any bytes from the caller, then the door's own bytes escaped for the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/line/telnet_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view raw = InputText(data, size);
  TelnetCodec codec;
  std::string keys;
  std::string answers;
  // In three pieces, so commands split between reads are parsed too.
  const std::size_t third = size / 3;
  codec.Receive(raw.substr(0, third), keys, answers);
  codec.Receive(raw.substr(third, third), keys, answers);
  codec.Receive(raw.substr(2 * third), keys, answers);
  // Commands never become keys, so the keys are never more than what came in.
  if (keys.size() > size) std::abort();
  std::string toLine;
  codec.Send(raw, toLine);
  // Every byte goes out, 0xFF doubled.
  std::size_t expected = size;
  for (char c : raw) expected += static_cast<uint8_t>(c) == 0xFF ? 1 : 0;
  if (toLine.size() != expected) std::abort();
  return 0;
}
