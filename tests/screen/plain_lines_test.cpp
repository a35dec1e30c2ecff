// The walk that finds stretches of plain lines gives the same stretch with the baseline marking
// of a chunk and with each vector one the processor has, from every start, for the screens a
// BBS shows and for every kind of break placed across the edges of the 64-byte steps; and each
// gives what the lines hold, taken one line at a time.
#include "door/screen/plain_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/screen/screen_codes.h"
#include "support/screen_contents.h"
#include "util/limited_text.h"

namespace {

using namespace std::string_literals;

struct Walk {
  const char* name;
  std::size_t (*walk)(std::string_view);
};

// The walks the processor has, the baseline first.
std::vector<Walk> Walks() {
  std::vector<Walk> walks = {{"baseline", PlainLinesBaseline}};
#if defined(TVOTE_X86_VECTORS)
  if (HaveAvx2()) walks.push_back({"AVX2", PlainLinesAvx2});
  if (HaveAvx512Vbmi2()) walks.push_back({"AVX-512", PlainLinesAvx512});
#endif
  return walks;
}

// Each start of `text` up to `starts` bytes in, and the start after each stretch or line, as
// the screen display walks it, and each cut short by a third.
void ExpectSameWalks(const std::string& text, std::size_t starts) {
  const std::vector<Walk> walks = Walks();
  if (walks.size() == 1) GTEST_SKIP() << "no vector marking on this processor";
  const std::string_view all(text);
  for (std::size_t from = 0; from < std::min(starts, all.size()); ++from) {
    std::string_view rest = all.substr(from);
    while (!rest.empty()) {
      const std::size_t baseline = PlainLinesBaseline(rest);
      // A text cut short ends in the window's tail, read through a padded copy.
      const std::string_view shorter = rest.substr(0, rest.size() - rest.size() / 3);
      const std::size_t shorterBaseline = PlainLinesBaseline(shorter);
      for (const Walk& walk : walks) {
        ASSERT_EQ(walk.walk(rest), baseline) << walk.name << " at " << all.size() - rest.size();
        ASSERT_EQ(walk.walk(shorter), shorterBaseline) << walk.name << " cut at " << all.size() - rest.size();
      }
      const std::size_t line = rest.find('\n');
      rest.remove_prefix(baseline > 0 ? baseline : line == std::string_view::npos ? rest.size() : line + 1);
    }
  }
}

TEST(PlainLines, EveryMarkingFindsTheSameStretchesInGeneratedScreens) {
  for (const ScreenKind kind : kScreenKinds) {
    SCOPED_TRACE(ScreenKindName(kind));
    ExpectSameWalks(GeneratedScreen(kind, 40 * 1024, 11), 70);
  }
}

// Plain lines with `piece` placed so that its byte `at` falls on `offset`.
std::string PieceAt(std::size_t offset, const std::string& piece, std::size_t at) {
  std::string text;
  while (text.size() + 64 + at <= offset) text += std::string(50, 'p') + "\r\n";
  text += std::string(offset - at - text.size(), 'q');
  text += piece;
  for (int line = 0; line < 6; ++line) text += "after " + std::to_string(line) + "\r\n";
  return text;
}

TEST(PlainLines, EveryMarkingFindsTheSameStretchesAroundEveryStepEdge) {
  const std::vector<std::pair<std::string, std::size_t>> pieces = {
      {"\r" "cr without its lf\r\n", 0},
      {"\r\n", 0},  // the CR on a step's last byte, its LF in the next step
      {"\r\n", 1},
      {"\r", 0},
      {"\x1b[2J", 0},
      {"\x1b[2j", 0},
      {"\x1b[2J", 3},
      {"\x1b[1J\x1b[2K", 0},
      {"\x1b[0mJ", 0},
      {"\x1b[2\r\n", 0},
      {"\x1b" "2J\r\n", 0},
      {"\x1a", 0},
      {"\x06" "A\r\n", 0},
      {"\x0b]497", 0},
      {"\x01\x02\x05\x0c\x17", 0},
      {"\x00\x07\x08\x09\x0e\x1f"s, 0},
      {"\x7f\xff\x9b", 0},
      {"\r\n" + std::string(254, 'a') + "\r\n", 0},
      {"\r\n" + std::string(255, 'b') + "\r\n", 0},
      {"\r\n" + std::string(256, 'c') + "\r\n", 0},
      {"\r\n" + std::string(257, 'd') + "\r\n", 257},
      {"\r\n" + std::string(255, 'e') + "\r\n", 257},
      {std::string(400, 'f'), 0},
  };
  std::vector<std::size_t> offsets;
  for (const std::size_t edge : {std::size_t{64}, std::size_t{128}, std::size_t{320}, kStretchLength - 64, kStretchLength, kStretchLength + 256}) {
    for (std::size_t offset = edge - 5; offset <= edge + 5; ++offset) offsets.push_back(offset);
  }
  for (const std::size_t offset : offsets) {
    for (const auto& [piece, at] : pieces) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " piece " << testing::PrintToString(piece.substr(0, 12)));
      const std::string text = PieceAt(std::max(offset, at), piece, at);
      ExpectSameWalks(text, 3);
      // The text ending in the piece: a CR or an ESC that the text's end leaves open.
      ExpectSameWalks(text.substr(0, std::max(offset, at) - at + piece.size()), 1);
    }
  }
}

// What a stretch holds, with whichever marking the processor takes.
TEST(PlainLines, StretchesEndAtTheFirstLineThatIsNotPlain) {
  const std::string line255(255, 'x');
  // Lines of 64 bytes past a stretch's length: the line ending on that length ends the stretch,
  // a first line one longer one byte after.
  std::string steps;
  for (std::size_t line = 0; line < kStretchLength / 64 + 44; ++line) steps += std::string(62, 's') + "\r\n";
  const struct {
    std::string text;
    std::size_t plain;
  } cases[] = {
      {"", 0},
      {"one\r\ntwo\r\n", 10},
      {"one\r\ntwo", 5},                                        // the last line has no end yet
      {"one\r\ntwo\r", 5},                                      // its LF may be in the next block
      {"one\rtwo\r\n", 0},                                      // CR alone
      {"a\nb\r\n", 5},                                          // a lone LF is plain
      {"a\r\n\x1b[2Jb\r\n", 3},
      {"a\r\n\x1b[2jb\r\n", 3},
      {"a\r\n\x1b[1;32mb\x1b[2K\x1b[3J\r\n", 21},             // no clear
      {"a\r\nb\x1a\r\n", 3},
      {"a\r\nb\x06" "A\r\n", 3},
      {"a\r\n\tb\x07\r\n", 8},                                // controls that are no codes
      {line255 + "\r\n" + "x\r\n", 260},
      {"a\r\n" + line255 + "x\r\n", 3},
      {steps, kStretchLength},
      {"s" + steps, kStretchLength + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
    EXPECT_EQ(PlainLines(c.text), c.plain);
    for (const Walk& walk : Walks()) EXPECT_EQ(walk.walk(c.text), c.plain) << walk.name;
  }
}

// What the lines hold, a line at a time: the whole plain lines up to the first that reaches
// a stretch's length.
std::size_t PlainLinesByLine(std::string_view text) {
  std::size_t done = 0;
  while (done < kStretchLength) {
    const std::size_t cr = text.find('\r', done);
    if (cr == std::string_view::npos || cr + 1 == text.size() || text[cr + 1] != '\n') return done;
    if (cr - done > kMaxTextLength) return done;
    for (std::size_t at = done; at < cr; ++at) {
      const char c = text[at];
      const bool code = c == '\x1b' ? IsAnsiClear(text.substr(at)) : ByteClass(kScreenCodes, c) != ScreenCode::Plain;
      if (code || c == '\x1a') return done;
    }
    done = cr + 2;
  }
  return done;
}

// Every walk from each start of `text` up to `starts` bytes in.
void ExpectWhatTheLinesHold(const std::string& text, std::size_t starts) {
  const std::string_view all(text);
  for (std::size_t from = 0; from < std::min(starts, all.size() + 1); ++from) {
    const std::string_view rest = all.substr(from);
    const std::size_t expected = PlainLinesByLine(rest);
    for (const Walk& walk : Walks()) ASSERT_EQ(walk.walk(rest), expected) << walk.name << " from " << from;
  }
}

// Runs of chunks that hold a line end each, and lines long enough that chunks hold none: the
// length is checked where a run begins, at every place of the line's end in a chunk.
TEST(PlainLines, EveryMarkingTakesLinesUpToTheLongestAtEveryPlace) {
  for (const std::size_t length : {63u, 64u, 65u, 127u, 128u, 129u, 190u, 191u, 192u, 193u, 254u, 255u, 256u, 257u}) {
    SCOPED_TRACE(testing::Message() << "line of " << length);
    std::string text;
    for (int line = 0; line < 6; ++line) text += std::string(20 + 7 * line, 'a') + "\r\n";
    text += std::string(length, 'L') + "\r\n";
    for (int line = 0; line < 8; ++line) text += std::string(30 + 11 * line, 'b') + "\r\n";
    text += std::string(length + 1, 'M') + "\r\n" + "end\r\n";
    ExpectWhatTheLinesHold(text, 130);
  }
}

// A break, a CR or a clear on a chunk's last byte or first, with the text's tail shorter than
// a chunk: every length of the text from every start.
TEST(PlainLines, EveryMarkingTakesWhatTheLinesHoldInShortTexts) {
  for (const std::string& piece : {"\r\n"s, "\r"s, "\x1b[2J"s, "\x1b[2j"s, "\x1b[1J"s, "\x1a"s, "\x0b"s, "\t"s, "\n"s}) {
    SCOPED_TRACE(testing::PrintToString(piece));
    for (const std::size_t place : {62u, 63u, 64u, 126u, 127u, 128u}) {
      std::string text;
      while (text.size() + 40 < place) text += std::string(36, 'p') + "\r\n";
      text += std::string(place - text.size(), 'q') + piece + "tail\r\nlast\r\n";
      for (std::size_t size = 0; size <= text.size(); ++size) ExpectWhatTheLinesHold(text.substr(0, size), 4);
    }
  }
}

// Stretches that end at a line ending just before, on and after the stretch's length.
TEST(PlainLines, EveryMarkingEndsAStretchAtTheLineThatFillsIt) {
  for (std::size_t shift = 0; shift < 6; ++shift) {
    std::string text;
    while (text.size() < kStretchLength - 300) text += std::string(40 + text.size() % 37, 's') + "\r\n";
    text += std::string(kStretchLength - 3 + shift - text.size() - 2, 't') + "\r\n";
    for (int line = 0; line < 8; ++line) text += std::string(50 + line, 'u') + "\r\n";
    SCOPED_TRACE(testing::Message() << "filling line ends at " << kStretchLength - 3 + shift);
    ExpectWhatTheLinesHold(text, 70);
  }
}

}  // namespace
