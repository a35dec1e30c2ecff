// TVOTE.DAT: any record decodes, and encoding what was decoded changes nothing it decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vote/bbs_files.h"
#include "vote/vote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> record(data, data + size);
  // Short input is padded with zeros and long input cut, so the decoder sees exactly
  // kVoteConfigSize bytes.
  record.resize(kVoteConfigSize);
  const VoteConfig config = DecodeVoteConfig(record);
  // Encoding goes over a copy of the input, so bytes the encoder leaves alone keep their input
  // values.
  std::vector<uint8_t> again = record;
  EncodeVoteConfig(config, again);
  const VoteConfig twice = DecodeVoteConfig(again);
  // Decoded fields are compared, not raw bytes: the encoder may write a different byte form of
  // equal values.
  if (twice.NewUserLevel != config.NewUserLevel || twice.YesVotesNeeded != config.YesVotesNeeded ||
      twice.NoVotesNeeded != config.NoVotesNeeded || twice.SysopLevel != config.SysopLevel ||
      twice.AllowAnswers != config.AllowAnswers || twice.AllowComments != config.AllowComments ||
      twice.ValidationNote.str() != config.ValidationNote.str() ||
      twice.ProfileLetter != config.ProfileLetter)
    std::abort();
  (void)ProfileLetterValid(config);
  return 0;
}
