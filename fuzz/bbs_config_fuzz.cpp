// RENEGADE.DAT and its validation profiles: any record decodes, re-encoding is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vote/bbs_files.h"

namespace {

// Two profiles match only if each field listed here does; StartMenu is compared through str(), as
// text.
bool SameProfile(const ValidationProfile& a, const ValidationProfile& b) {
  return a.SecurityLevel == b.SecurityLevel && a.DownloadSecurityLevel == b.DownloadSecurityLevel && a.ArFlags == b.ArFlags &&
         a.AcFlags == b.AcFlags && a.FilePoints == b.FilePoints &&
         a.Credit == b.Credit && a.Expiration == b.Expiration && a.ExpireTo == b.ExpireTo &&
         a.StartMenu.str() == b.StartMenu.str();
}

}  // namespace

// Decoded values are compared, not raw bytes, so a record that encodes differently from the input
// still passes if it decodes alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  // Short input is padded with zeros and long input cut, so even an empty one makes a full-sized
  // record.
  bytes.resize(kBbsConfigSize);
  const BbsConfig config = DecodeBbsConfig(bytes);
  // Encoding goes over a copy of the input, so any byte the encoder leaves unwritten keeps its
  // input value.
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
