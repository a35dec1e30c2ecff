// The tolerant number readers and the texts they come back from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/session/dorinfo.h"
#include "fuzz_support.h"
#include "util/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = InputText(data, size);
  const int32_t n = ParseNumber(text);
  // A number's own text reads back as the number.
  if (ParseNumber(NumberText(n)) != n) std::abort();
  (void)DorinfoNumber(text);
  if (UpperText(text).size() != text.size()) std::abort();
  (void)ProperCase(text);
  (void)TrimLeft(text);
  (void)TrimRight(text);
  return 0;
}
