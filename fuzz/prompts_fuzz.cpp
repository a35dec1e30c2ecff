// The prompt codes and bar colours: a queue entry whose name and comments come from the input
// (so they may hold codes themselves), and each expansion applied to the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "vote/prompt_codes.h"
#include "vote/vote_record.h"

namespace {

constexpr std::size_t kLimitedTextMax = 255;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  VoteRecord record;
  record.YesVotes = input.ConsumeIntegral<int16_t>();
  record.NoVotes = input.ConsumeIntegral<int16_t>();
  record.AbstainVotes = input.ConsumeIntegral<int16_t>();
  record.VoterCount = input.ConsumeIntegral<int16_t>();
  record.CommentCount = input.ConsumeIntegral<int16_t>();
  const auto ballotCount = input.ConsumeIntegral<int16_t>();
  record.NewUserName = input.ConsumeRandomLengthString(300);
  const std::string author = input.ConsumeRandomLengthString(300);
  const std::string comment = input.ConsumeRandomLengthString(100);
  const int position = input.ConsumeIntegral<int>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::string replaced =
      ReplaceCodes(text, kCtrlKCodes, [&](std::string_view code) { return author + std::string(code); });
  if (replaced.size() > kLimitedTextMax) std::abort();
  (void)ExpandMacros(text, record, ballotCount);
  (void)ExpandListLine(text, position, record.NewUserName.str());
  (void)ExpandCommentLine(text, author, comment);
  (void)ExpandCardLine(text, record);
  std::string colours = text;
  PipeColours(colours);
  return 0;
}
