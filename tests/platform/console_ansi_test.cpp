// The ANSI.SYS interpreter: byte strings pushed into a fresh screen, then cells and cursor read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/local_console.h"

namespace {

// Text expected from column col of one row, both counted from 1. Trailing spaces in text are
// compared too, which is how the table checks for blank cells.
struct ExpectedText {
  int col;
  int row;
  std::string text;
  int attr = -1;  // -1: any attribute
};

// One row of the table: the bytes to write, the cells to look at and where the cursor must end.
// The cursor is checked in every case, even when cells is empty; attrAfter, the screen's colour
// after the last byte, is checked only when it is not -1.
struct AnsiCase {
  const char* name;
  std::string bytes;
  std::vector<ExpectedText> cells;
  int cursorCol;
  int cursorRow;
  int attrAfter = -1;
};

// Reads n cells to the right without going on to the next row, so col + n - 1 must not pass column
// 80.
std::string ReadText(const LocalScreen& s, int col, int row, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(CellAt(s, col + static_cast<int>(i), row).ch);
  return out;
}

// A std::string, so that literals can be joined to it with +. It must stay above kCases, which
// uses it while being initialised.
const std::string kEsc = "\x1b";

// Sequences name the row first, expectations the column: ESC[5;10H puts "Hi" at {10, 5}.
// Attributes are background * 16 + foreground, with the red and blue bits swapped from the SGR
// digits: 33;44 turns 3 into 6 and 4 into 1, giving 0x16; bold adds 0x08 and blink 0x80, giving
// 0x9E. In CursorMovesRun, row 10 goes 8, then 9, and column 10 goes 13, then 12. In
// TabStopsAtLastColumn the stop after column 78 would be 81, so the tab halts at 80 and the X
// written there wraps to row 2.
const std::vector<AnsiCase> kCases = {
    {"PlainText", "Hi", {{1, 1, "Hi", 0x07}}, 3, 1},
    {"ClearAndPosition", "junk" + kEsc + "[2J" + kEsc + "[5;10HHi", {{10, 5, "Hi"}, {1, 1, "    "}}, 12, 5},
    {"ClearHomes", "\r\n\r\nab" + kEsc + "[2J", {{1, 3, "  "}}, 1, 1},
    {"PositionWithF", kEsc + "[3;4fX", {{4, 3, "X"}}, 5, 3},
    {"PositionDefaultsHome", "abc" + kEsc + "[HZ", {{1, 1, "Zbc"}}, 2, 1},
    {"PositionClamped", kEsc + "[99;99H", {}, 80, 25},
    {"CursorMovesRun", kEsc + "[10;10H" + kEsc + "[2A" + kEsc + "[3C" + kEsc + "[B" + kEsc + "[D", {}, 12, 9},
    {"CursorMovesStopAtEdges", kEsc + "[50A" + kEsc + "[50D" + kEsc + "[99B" + kEsc + "[99C", {}, 80, 25},
    {"ZeroCountMovesOne", kEsc + "[5;5H" + kEsc + "[0A", {}, 5, 4},
    {"SaveRestore", kEsc + "[4;7H" + kEsc + "[s" + kEsc + "[20;1Hx" + kEsc + "[uY", {{7, 4, "Y"}, {1, 20, "x"}}, 8, 4},
    {"CarriageReturnLineFeed", "ab\r\ncd", {{1, 1, "ab"}, {1, 2, "cd"}}, 3, 2},
    {"LineFeedKeepsColumn", "ab\ncd", {{3, 2, "cd"}}, 5, 2},
    {"Backspace", "abc\b\bX", {{1, 1, "aXc"}}, 3, 1},
    {"BackspaceStopsAtColumnOne", "\b\bA", {{1, 1, "A"}}, 2, 1},
    {"BellTakesNoCell", "a\ab", {{1, 1, "ab"}}, 3, 1},
    {"TabToNextStop", "a\tb\tc", {{1, 1, "a"}, {9, 1, "b"}, {17, 1, "c"}}, 18, 1},
    {"TabStopsAtLastColumn", kEsc + "[1;78H\tX", {{80, 1, "X"}}, 1, 2},
    {"FormFeedClearsAndHomes", "abc\r\ndef\fZ", {{1, 1, "Z  "}, {1, 2, "   "}}, 2, 1},
    {"WrapAtColumn80", std::string(80, 'a') + "b", {{80, 1, "a"}, {1, 2, "b"}}, 2, 2},
    {"EightyCharsThenCrLfLeavesBlankLine", std::string(80, 'a') + "\r\nb", {{1, 3, "b"}, {1, 2, " "}}, 2, 3},
    // ANSI.SYS moves on as soon as column 80 is written: no later byte is needed for the wrap,
    // and what follows starts the next row (a backspace there stays in its column 1).
    {"GlyphInColumn80WrapsAtOnce", kEsc + "[3;80HX", {{80, 3, "X"}}, 1, 4},
    {"GlyphAfterColumn80StartsTheNextRow", kEsc + "[3;79Habc", {{79, 3, "ab"}, {1, 4, "c"}}, 2, 4},
    {"BackspaceAfterTheWrapStaysOnTheNextRow", kEsc + "[3;80HX\bY", {{80, 3, "X"}, {1, 4, "Y"}}, 2, 4},
    {"ControlGlyphInColumn80Wraps", kEsc + "[3;80H\x01" "b", {{80, 3, "\x01"}, {1, 4, "b"}}, 2, 4},
    {"LoneEscInColumn80Wraps", kEsc + "[3;80H" + kEsc + "x", {{80, 3, kEsc}, {1, 4, "x"}}, 2, 4},
    // On the last row the wrap scrolls the screen at once.
    {"GlyphInColumn80OfTheLastRowScrolls", "top" + kEsc + "[25;79Hab", {{1, 1, "   "}, {79, 24, "ab"}, {1, 25, "  "}}, 1, 25},
    {"ControlGlyphInColumn80OfTheLastRowScrolls", "top" + kEsc + "[25;80H\x02z", {{1, 1, "   "}, {80, 24, "\x02"}, {1, 25, "z"}}, 2, 25},
    {"LoneEscInColumn80OfTheLastRowScrolls", "top" + kEsc + "[25;80H" + kEsc + "z", {{1, 1, "   "}, {80, 24, kEsc}, {1, 25, "z"}}, 2, 25},
    {"RowsOfTextFromTheLastRowScrollOncePerRow", "top\r\nnext" + kEsc + "[25;1H" + std::string(160, 'x') + "y",
     {{1, 1, "    "}, {1, 23, std::string(80, 'x')}, {1, 24, std::string(80, 'x')}, {1, 25, "y "}}, 2, 25},
    {"ClearToEndOfLine", "abcdef\r" + kEsc + "[2C" + kEsc + "[K", {{1, 1, "ab    "}}, 3, 1},
    {"ControlGlyphsAreCells", std::string("\x01\x1a\x7f\xdb", 4), {{1, 1, std::string("\x01\x1a\x7f\xdb", 4)}}, 5, 1},
    {"LoneEscShowsItself", kEsc + "xy", {{1, 1, "\x1bxy"}}, 4, 1},
    {"UnknownFinalIgnored", kEsc + "[5zA", {{1, 1, "A"}}, 2, 1},
    {"PrivateModeIgnored", kEsc + "[?7hA" + kEsc + "[=7l", {{1, 1, "A"}}, 2, 1},
    {"ControlInsideSequenceAbandonsIt", kEsc + "[3\rA", {{1, 1, "A"}}, 2, 1},
    {"HugeParameterIsBounded", kEsc + "[99999999999999999999B", {}, 1, 25},
    {"SgrReset", kEsc + "[1;31;44m" + kEsc + "[0mA", {{1, 1, "A", 0x07}}, 2, 1, 0x07},
    {"SgrEmptyResets", kEsc + "[1;31m" + kEsc + "[mA", {{1, 1, "A", 0x07}}, 2, 1},
    {"SgrBoldIsBright", kEsc + "[0;1;37;40mA", {{1, 1, "A", 0x0F}}, 2, 1},
    {"SgrColourMap", kEsc + "[0;0;33;44mA", {{1, 1, "A", 0x16}}, 2, 1},
    {"SgrBlinkIsBit7", kEsc + "[1;5;33;44mA", {{1, 1, "A", 0x9E}}, 2, 1},
    {"SgrForegroundKeepsBold", kEsc + "[1m" + kEsc + "[32mA", {{1, 1, "A", 0x0A}}, 2, 1},
    {"SgrBackgroundKeepsBlink", kEsc + "[5m" + kEsc + "[41mA", {{1, 1, "A", 0xC7}}, 2, 1},
    {"SgrReverse", kEsc + "[0;34;47m" + kEsc + "[7mA", {{1, 1, "A", 0x17}}, 2, 1},
    {"SgrConcealed", kEsc + "[0;31;42m" + kEsc + "[8mA", {{1, 1, "A", 0x22}}, 2, 1},
    {"ClearFillsWithCurrentColour", kEsc + "[0;37;44m" + kEsc + "[2J", {{1, 1, " ", 0x17}, {80, 25, " ", 0x17}}, 1, 1},
};

class AnsiConsoleTest : public ::testing::TestWithParam<AnsiCase> {};

// Each case gets its own screen, which starts at column 1, row 1 in attribute 0x07, as the
// PlainText case relies on.
TEST_P(AnsiConsoleTest, PushBytes) {
  const AnsiCase& c = GetParam();
  LocalScreen screen;
  ConsoleWrite(screen, c.bytes);
  for (const ExpectedText& e : c.cells) {
    EXPECT_EQ(ReadText(screen, e.col, e.row, e.text.size()), e.text) << "at " << e.col << "," << e.row;
    // Only the first cell of the text is checked for its colour.
    if (e.attr >= 0) {
      EXPECT_EQ(CellAt(screen, e.col, e.row).attr, e.attr);
    }
  }
  EXPECT_EQ(screen.cursorCol, c.cursorCol);
  EXPECT_EQ(screen.cursorRow, c.cursorRow);
  if (c.attrAfter >= 0) {
    EXPECT_EQ(screen.attr, c.attrAfter);
  }
}

// The case name becomes part of the test's name, so googletest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, AnsiConsoleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiConsole, SequenceSplitAcrossWritesIsOneSequence) {
  LocalScreen screen;
  // One byte per write: the parser's state has to live in the screen between calls, or the digits
  // of 5;10 would be lost or shown as text.
  for (char c : std::string("\x1b[5;10HHi")) ConsoleWrite(screen, std::string(1, c));
  EXPECT_EQ(ReadText(screen, 10, 5, 2), "Hi");
}

TEST(AnsiConsole, LineFeedOnLastRowScrollsTheWholeScreen) {
  LocalScreen screen;
  for (int row = 1; row <= 25; ++row) {
    // Row 25 gets no line end, so all 25 rows are still on the screen when the line feed under
    // test arrives.
    ConsoleWrite(screen, "row" + std::to_string(row) + (row < 25 ? "\r\n" : ""));
  }
  ConsoleWrite(screen, "\r\nlast");
  EXPECT_EQ(ReadText(screen, 1, 1, 4), "row2");
  EXPECT_EQ(ReadText(screen, 1, 24, 5), "row25");
  // The fifth character matters: "last" over an uncleared "row25" would leave its 5 there, so the
  // space shows that the new row was blanked.
  EXPECT_EQ(ReadText(screen, 1, 25, 5), "last ");
  EXPECT_EQ(screen.cursorRow, 25);
}

TEST(AnsiConsole, WrapOnLastCellScrolls) {
  LocalScreen screen;
  // Z is written at column 80 of row 25 and the wrap scrolls at once: Z ends on row 24, "top"
  // leaves the screen and the cursor waits at column 1 of row 25.
  ConsoleWrite(screen, "top\x1b[25;80HZ");
  EXPECT_EQ(CellAt(screen, 80, 24).ch, 'Z');
  EXPECT_EQ(CellAt(screen, 1, 1).ch, ' ');
  EXPECT_EQ(screen.cursorCol, 1);
  EXPECT_EQ(screen.cursorRow, 25);
}

TEST(AnsiConsole, ArbitraryBytesKeepCursorAndParserInBounds) {
  LocalScreen screen;
  uint32_t seed = 12345;
  std::string bytes;
  // Mostly sequence bytes, so that long and broken sequences come up often.
  const std::string alphabet = "\x1b[;0123456789?=ABCDHfJKmsu\r\n\b\t\f\a x\xdb";
  for (int i = 0; i < 200000; ++i) {
    // A linear congruential generator from a fixed seed, so a failure repeats with the same bytes.
    // Its low bits have short cycles, hence the shifts by 16 and 24 below.
    seed = seed * 1103515245u + 12345u;
    // About a quarter of the bytes are arbitrary, 0 to 255; the rest come from the alphabet.
    bytes += (seed >> 24) % 4 == 0 ? static_cast<char>(seed >> 16) : alphabet[(seed >> 16) % alphabet.size()];
  }
  ConsoleWrite(screen, bytes);
  EXPECT_GE(screen.cursorCol, 1);
  EXPECT_LE(screen.cursorCol, kScreenCols);
  EXPECT_GE(screen.cursorRow, 1);
  EXPECT_LE(screen.cursorRow, kScreenRows);
  // A count beyond the array's size would mean that parameters had been stored or read past its
  // end.
  EXPECT_LE(screen.parser.paramCount, static_cast<int>(screen.parser.params.size()));
  // The random bytes may have left a sequence open. ESC[2J also homes the cursor, so OK is found
  // at column 1, row 1 only if the parser recovered and obeyed the clear.
  ConsoleWrite(screen, "\x1b[0m\x1b[2JOK");
  EXPECT_EQ(ReadText(screen, 1, 1, 2), "OK");
}

// The state walk that changes no cell ends where the interpreter's parser ends, from every
// state and after pieces that end inside, at or just past a sequence.
TEST(AnsiConsole, StateWalkEndsWhereTheParserEnds) {
  // ESC and [ stand twice in the alphabet, which doubles their chance and makes sequences open
  // more often.
  const std::string alphabet = "\x1b\x1b[[;0123456789:?= !/ABHJKms\r\n\x7f\xdbx";
  uint32_t seed = 777;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  // One screen serves all pieces, so each piece starts in whatever state the previous one left,
  // including halfway through a sequence.
  LocalScreen screen;
  for (int piece = 0; piece < 20000; ++piece) {
    std::string bytes;
    // The top four bits give a length of 0 to 15. An empty piece is a case too: both ways must
    // leave the state as it was.
    for (uint32_t n = next() >> 28; n > 0; --n) bytes += alphabet[(next() >> 16) % alphabet.size()];
    // A copy for the walk to advance. It has to be taken before ConsoleWrite moves the parser on,
    // so that both start from the same state.
    int state = screen.parser.state;
    const bool open = SequenceOpenAfter(state, bytes);
    ConsoleWrite(screen, bytes);
    // ASSERT stops at the first piece that differs, since later ones would start from a state
    // already in doubt. The open flag and the state itself are compared separately.
    ASSERT_EQ(open, SequenceOpen(screen)) << "piece " << piece;
    ASSERT_EQ(state, screen.parser.state) << "piece " << piece;
  }
}

}  // namespace
