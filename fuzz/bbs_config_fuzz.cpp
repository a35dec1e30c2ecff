// RENEGADE.DAT and its validation profiles: any record decodes, re-encoding is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vote/bbs_files.h"

namespace {

bool SameProfile(const ValidationProfile& a, const ValidationProfile& b) {
  return a.Level451 == b.Level451 && a.Level452 == b.Level452 && a.LetterFlags == b.LetterFlags &&
         a.AccessFlags == b.AccessFlags && a.Adjust421 == b.Adjust421 &&
         a.Adjust1551 == b.Adjust1551 && a.Value1559 == b.Value1559 && a.Byte1563 == b.Byte1563 &&
         a.Text352.str() == b.Text352.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  bytes.resize(kBbsConfigSize);
  const BbsConfig config = DecodeBbsConfig(bytes);
  std::vector<uint8_t> again = bytes;
  EncodeBbsConfig(config, again);
  const BbsConfig twice = DecodeBbsConfig(again);
  if (twice.DataPath.str() != config.DataPath.str() ||
      twice.AnswerPath.str() != config.AnswerPath.str())
    std::abort();
  for (int p = 0; p < kProfileCount; ++p)
    if (!SameProfile(twice.Profiles[p], config.Profiles[p])) std::abort();
  return 0;
}
