// The caller's line filters on their own: key sequences from the caller's terminal, and the
// cursor home after each clear sent to the caller.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/line/clear_home.h"
#include "util/key_sequences.h"

namespace {

using namespace std::literals;

// One step of the caller's input: bytes that arrive at a moment, or (expire) a look at the
// line at that moment that finds nothing more.
struct KeyStep {
  std::string_view bytes;
  // Milliseconds on a clock the case makes up. The filter receives the time as an argument, so the
  // half-second limit is checked without sleeping.
  long long atMs;
  // When set, the loop passes only atMs to Expire and ignores bytes.
  bool expire = false;
};

struct KeyCase {
  const char* name;
  std::vector<KeyStep> steps;
  // All that comes out over the whole case, joined; a row does not say at which step a key was
  // released.
  std::string_view keys;
};

// Runs each case's steps through one filter. The limit is inclusive: an ESC taken at 1000 is still
// held at 1499 and comes out at 1500. Time alone releases nothing, only an Expire does: in the
// last row "[B" comes 2000 ms after its ESC and still completes a sequence, as no Expire came
// between.
TEST(CallerKeyFilterTest, SequencesAreDroppedAndALoneEscIsTheEscKey) {
  const KeyCase cases[] = {
      {"plain keys", {{"abc\r"sv, 0}}, "abc\r"sv},
      {"cursor keys", {{"a\x1b[Ab\x1b[Bc\x1b[C\x1b[Dd"sv, 0}}, "abcd"sv},
      {"application cursor keys", {{"\x1bOAx\x1bODy"sv, 0}}, "xy"sv},
      {"Home End Insert Delete", {{"\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[H\x1b[Fz"sv, 0}}, "z"sv},
      {"function keys", {{"\x1bOP\x1b[15~\x1b[21~\x1b[24~q"sv, 0}}, "q"sv},
      {"modified keys", {{"\x1b[1;5C\x1b[3;2~\x1bO2Pk"sv, 0}}, "k"sv},
      {"Linux console F1", {{"\x1b[[A\x1b[[Ee"sv, 0}}, "e"sv},
      {"ESC then another key", {{"\x1bx"sv, 0}}, "\x1bx"sv},
      {"ESC ESC then a sequence", {{"\x1b\x1b[Ay"sv, 0}}, "\x1by"sv},
      {"a control byte ends a sequence", {{"\x1b[12\r"sv, 0}}, "\r"sv},
      {"ESC ends a sequence and starts one", {{"\x1b[1\x1b[Bm"sv, 0}}, "m"sv},
      {"split into single bytes",
       {{"h"sv, 0}, {"\x1b"sv, 10}, {"["sv, 20}, {"2"sv, 30}, {"1"sv, 40}, {"~"sv, 50},
        {"i"sv, 60}},
       "hi"sv},
      {"split after ESC O", {{"\x1bO"sv, 0}, {""sv, 300, true}, {"Dw"sv, 400}}, "w"sv},
      {"lone ESC after half a second", {{"\x1b"sv, 1000}, {""sv, 1500, true}}, "\x1b"sv},
      {"lone ESC not yet", {{"\x1b"sv, 1000}, {""sv, 1499, true}}, ""sv},
      {"what follows a lone ESC is keys",
       {{"\x1b"sv, 0}, {""sv, 500, true}, {"[A"sv, 600}}, "\x1b[A"sv},
      {"an unfinished sequence is dropped after half a second",
       {{"\x1b[1;"sv, 0}, {""sv, 500, true}, {"5C"sv, 700}}, "5C"sv},
      {"bytes read late still join the ESC", {{"\x1b"sv, 0}, {"[B"sv, 2000}}, ""sv},
  };
  for (const KeyCase& c : cases) {
    // A new filter for each case, because it keeps an unfinished sequence between calls and would
    // carry it into the next row.
    KeySequenceFilter filter;
    std::string keys;
    for (const KeyStep& step : c.steps) {
      if (step.expire) {
        filter.Expire(step.atMs, keys);
      } else {
        filter.Take(step.bytes, step.atMs, keys);
      }
    }
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

// Each byte that leaves a sequence unfinished restarts the wait: ESC at 200 sets the due time from
// 200, and "[" at 300 moves it to count from 300. The "A" completes the sequence, so DueMs returns
// to -1, its value when nothing is held.
TEST(CallerKeyFilterTest, TheWaitIsDueOnlyWhileSomethingIsHeld) {
  KeySequenceFilter filter;
  std::string keys;
  EXPECT_EQ(filter.DueMs(), -1);
  filter.Take("ab"sv, 100, keys);
  EXPECT_EQ(filter.DueMs(), -1);
  filter.Take("\x1b"sv, 200, keys);
  EXPECT_EQ(filter.DueMs(), 200 + kLoneEscapeMs);
  filter.Take("["sv, 300, keys);
  EXPECT_EQ(filter.DueMs(), 300 + kLoneEscapeMs);
  filter.Take("A"sv, 310, keys);
  EXPECT_EQ(filter.DueMs(), -1);
  EXPECT_EQ(keys, "ab");
}

struct ClearCase {
  // Passed in order to one filter, so a row can cut a clear at any byte.
  std::vector<std::string_view> blocks;
  std::string_view out;
};

// Only the exact bytes ESC [ 2 J count: 22J, 2j and a bare J pass unchanged. A home already in the
// text is not looked for, so clear plus home comes out with two homes. An ESC inside a broken
// start begins a new match.
TEST(ClearHomeFilterTest, EveryClearIsFollowedByHomeAndNothingElseChanges) {
  const ClearCase cases[] = {
      {{"plain text\r\n"sv}, "plain text\r\n"sv},
      {{"\x1b[2J"sv}, "\x1b[2J\x1b[H"sv},
      {{"a\x1b[2Jb\x1b[2Jc"sv}, "a\x1b[2J\x1b[Hb\x1b[2J\x1b[Hc"sv},
      {{"\x1b[2J\x1b[H"sv}, "\x1b[2J\x1b[H\x1b[H"sv},
      {{"\x1b"sv, "["sv, "2"sv, "J"sv, "x"sv}, "\x1b[2J\x1b[Hx"sv},
      {{"ab\x1b["sv, "2Jcd"sv}, "ab\x1b[2J\x1b[Hcd"sv},
      {{"\x1b\x1b[2J"sv}, "\x1b\x1b[2J\x1b[H"sv},
      {{"\x1b[\x1b[2J"sv}, "\x1b[\x1b[2J\x1b[H"sv},
      {{"\x1b[2K\x1b[J\x1b[22J\x1b[2j\x1b[0;1m"sv}, "\x1b[2K\x1b[J\x1b[22J\x1b[2j\x1b[0;1m"sv},
      {{"\x1b[2"sv, "K"sv}, "\x1b[2K"sv},
  };
  for (const ClearCase& c : cases) {
    ClearHomeFilter filter;
    std::string out;
    for (std::string_view block : c.blocks) filter.Pass(block, out);
    EXPECT_EQ(out, c.out) << ::testing::PrintToString(c.blocks);
  }
}

}  // namespace
