// The caller's UTF-8 line: any bytes decode (split anywhere) to no more bytes than came in, and
// every code page 437 byte the door sends comes back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/line/cp437_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view raw = InputText(data, size);
  Utf8ToCp437 decoder;
  std::string keys;
  const std::size_t split = size == 0 ? 0 : data[0] % size;
  decoder.Decode(raw.substr(0, split), keys);
  decoder.Decode(raw.substr(split), keys);
  if (keys.size() > size) std::abort();

  std::string utf8;
  AppendCp437AsUtf8(raw, utf8);
  Utf8ToCp437 back;
  std::string again;
  back.Decode(utf8, again);
  if (again != raw) std::abort();
  return 0;
}
