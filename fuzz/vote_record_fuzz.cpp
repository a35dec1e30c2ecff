// TNUV.DAT: any record decodes within its bounds, and re-encoding it is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vote/vote_record.h"

namespace {

bool SameRecord(const VoteRecord& a, const VoteRecord& b) {
  if (a.YesVotes != b.YesVotes || a.NoVotes != b.NoVotes || a.AbstainVotes != b.AbstainVotes ||
      a.VoterCount != b.VoterCount || a.CommentCount != b.CommentCount ||
      a.UserNumber != b.UserNumber || a.Voters != b.Voters ||
      a.NewUserName.str() != b.NewUserName.str())
    return false;
  // Every slot is compared, even those past CommentCount, so text left in an uncounted slot must
  // survive too.
  for (int k = 0; k < kMaxComments; ++k)
    if (a.Comments[k].str() != b.Comments[k].str() ||
        a.CommentAuthors[k].str() != b.CommentAuthors[k].str())
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  // Pads with zeros or cuts to one whole record.
  bytes.resize(kVoteRecordSize);
  const VoteRecord record = DecodeVoteRecord(bytes);
  // The answers are dropped: this only runs the voter search over whatever VoterCount was decoded,
  // with zero, negative and the record's own number.
  for (int16_t voter : {int16_t{0}, int16_t{1}, record.UserNumber, int16_t{-1}})
    (void)HasVoted(record, voter);
  std::vector<uint8_t> again = bytes;
  EncodeVoteRecord(record, again);
  // A mismatch aborts, which the fuzzer reports as a crash.
  if (!SameRecord(DecodeVoteRecord(again), record)) std::abort();
  return 0;
}
