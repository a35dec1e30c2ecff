// The run-based ANSI.SYS interpreter leaves exactly what the byte-at-a-time one left: cells,
// attributes, cursor, saved cursor and parser state, for the fuzz corpus, for generated
// screens of the kinds BBSes show and for random streams fed in runs of any size, on a plain
// screen and on one that keeps a status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/local_console.h"
#include "support/console_reference.h"
#include "support/immediate_console.h"
#include "support/screen_contents.h"

namespace {

std::string Describe(const LocalScreen& s) {
  std::ostringstream out;
  out << "cursor " << s.cursorCol << "," << s.cursorRow << " attr " << int{s.attr} << " saved "
      << s.savedCol << "," << s.savedRow << " parser " << s.parser.state << "/"
      << s.parser.paramCount << (s.parser.private_ ? "?" : "");
  for (int i = 0; i < s.parser.paramCount; ++i) out << " " << s.parser.params[i];
  return out.str();
}

// The first cell that differs, or "" when the screens are the same in every respect.
std::string Difference(const LocalScreen& want, const LocalScreen& got) {
  if (std::string cell = CellDifference(want, got); !cell.empty()) return cell;
  if (Describe(want) != Describe(got)) return "want " + Describe(want) + "\n got " + Describe(got);
  return "";
}

// What the door does after a write while the status line is shown: text that reached row 24
// scrolls rows 1 to 23 and goes on from row 23, so rows 24 and 25 keep the status line.
void GuardStatusRows(LocalScreen& s) {
  if (s.cursorRow <= kLastTextRow) return;
  std::copy(s.cells.begin() + kScreenCols, s.cells.begin() + kLastTextRow * kScreenCols,
            s.cells.begin());
  std::fill(s.cells.begin() + (kLastTextRow - 1) * kScreenCols,
            s.cells.begin() + kLastTextRow * kScreenCols, ScreenCell{' ', s.attr});
  s.cursorRow = kLastTextRow;
}

LocalScreen StartScreen(bool statusLine) {
  LocalScreen s;
  if (statusLine) {
    for (int col = 1; col <= kScreenCols; ++col) {
      CellAt(s, col, kStatusTopRow) = ScreenCell{static_cast<uint8_t>('0' + col % 10), 0x1F};
      CellAt(s, col, kStatusBottomRow) = ScreenCell{'=', 0x70};
    }
  }
  return s;
}

// Feeds `stream` to the reference in one write and to the run-based interpreter in the given
// pieces; with the status line, both are guarded after every piece, as the door guards them.
void ExpectSameScreens(const std::string& stream, const std::vector<std::size_t>& cuts,
                       bool statusLine, const std::string& label) {
  LocalScreen want = StartScreen(statusLine);
  LocalScreen got = StartScreen(statusLine);
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : stream.size();
    const std::string_view piece = std::string_view(stream).substr(from, to - from);
    ReferenceConsoleWrite(want, piece);
    ConsoleWrite(got, piece);
    if (statusLine) {
      GuardStatusRows(want);
      GuardStatusRows(got);
    }
    from = to;
  }
  const std::string difference = Difference(want, got);
  EXPECT_EQ(difference, "") << label;
}

// Piece boundaries: every byte alone, sizes from 1 to a few screens, and one whole write.
std::vector<std::vector<std::size_t>> CutsFor(std::size_t size, std::mt19937& random) {
  std::vector<std::vector<std::size_t>> all(3);
  for (std::size_t at = 1; at < size; ++at) all[0].push_back(at);
  std::uniform_int_distribution<std::size_t> step(1, 3 * kScreenCols * kScreenRows);
  std::uniform_int_distribution<int> small(1, 12);
  for (std::size_t at = 0;;) {
    at += (random() % 3 == 0) ? step(random) : static_cast<std::size_t>(small(random));
    if (at >= size) break;
    all[1].push_back(at);
  }
  return all;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ConsoleRuns, CorpusGivesTheSameScreens) {
  const std::filesystem::path corpus =
      std::filesystem::path(TVOTE_SOURCE_DIR) / "fuzz" / "corpus" / "console_ansi_fuzz";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  std::mt19937 random(7);
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string stream = ReadFile(entry.path());
    for (bool status : {false, true}) {
      for (const auto& cuts : CutsFor(stream.size(), random)) {
        ExpectSameScreens(stream, cuts, status, entry.path().filename().string());
      }
    }
  }
}

// Random mixes of what a screen file and the door send: text of every byte value (long lines
// that wrap), line ends, backspaces, bells, form feeds, tabs, other control bytes, well-formed
// and broken sequences, moves to the last rows and to the last column.
std::string GeneratedStream(std::mt19937& random) {
  const std::vector<std::string> pieces = {
      "\r\n", "\r", "\n", "\b", "\a", "\f", "\t", std::string(1, '\0'), "\x1a", "\x7f", "\x1b",
      "\x1b[", "\x1b[2J", "\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[1J", "\x1b[0;1;33;44m",
      "\x1b[5;7m", "\x1b[8m", "\x1b[m", "\x1b[s", "\x1b[u", "\x1b[25;1H", "\x1b[24;80H",
      "\x1b[23;75f", "\x1b[25;80H", "\x1b[H", "\x1b[3A", "\x1b[99B", "\x1b[5C", "\x1b[2D",
      "\x1b[?7h", "\x1b[=3l", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18m", "\x1b[12\r",
      "\x1b[4 q", "\x1bx", "\x1b\x1b[1m", "\x1b[99999999999C",
  };
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> textByte(0x20, 0xFF);
  std::string stream;
  const int tokens = std::uniform_int_distribution<int>(1, 400)(random);
  for (int i = 0; i < tokens; ++i) {
    const int k = kind(random);
    if (k < 4) {
      // Text runs, now and then longer than several rows.
      const int length = k == 0 ? std::uniform_int_distribution<int>(80, 2500)(random)
                                : std::uniform_int_distribution<int>(0, 90)(random);
      for (int n = 0; n < length; ++n) stream += static_cast<char>(textByte(random));
    } else if (k < 9) {
      stream += pieces[random() % pieces.size()];
    } else {
      stream += static_cast<char>(anyByte(random));
    }
  }
  return stream;
}

TEST(ConsoleRuns, GeneratedStreamsGiveTheSameScreens) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    const std::string stream = GeneratedStream(random);
    const bool status = round % 2 == 1;
    for (const auto& cuts : CutsFor(stream.size(), random)) {
      ExpectSameScreens(stream, cuts, status, "round " + std::to_string(round));
    }
  }
}

// A screen file's shape: many short lines, each a run, scrolling the screen many times over.
TEST(ConsoleRuns, ScreenFileOfManyLinesGivesTheSameScreen) {
  std::string file;
  for (int line = 0; line < 3000; ++line) {
    std::string text = "\x1b[0;" + std::to_string(30 + line % 8) + "mLine " + std::to_string(line) + " ";
    text.resize(static_cast<std::size_t>(70 + line % 15), static_cast<char>('a' + line % 26));
    file += text + (line % 7 == 0 ? "\n" : "\r\n");
  }
  std::mt19937 random(3);
  for (bool status : {false, true}) {
    for (const auto& cuts : CutsFor(file.size(), random)) ExpectSameScreens(file, cuts, status, "file");
  }
}

// What BBSes show: plain lines, shade and box art, ANSI art, expanded screen codes and text
// cleared every 2 KiB, several screens of each, from a few seeds; every one cut at random
// points, byte by byte and whole, with the status line and without.
TEST(ConsoleRuns, EveryKindOfScreenGivesTheSameScreens) {
  std::mt19937 random(19);
  for (ScreenKind kind : kScreenKinds) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      const std::string stream = GeneratedScreen(kind, 12 * 1024, seed);
      const std::string label = std::string(ScreenKindName(kind)) + ", seed " + std::to_string(seed);
      for (bool status : {false, true}) {
        for (const auto& cuts : CutsFor(stream.size(), random)) ExpectSameScreens(stream, cuts, status, label);
      }
    }
  }
}

// A screen full of old text in its own colour, then the cursor put at (col, row) and the colour
// changed: what a stretch leaves is told apart from what it found.
std::string OldScreenThenCursorAt(int col, int row) {
  std::string stream = "\x1b[1;33;44m";
  for (int line = 1; line <= kScreenRows; ++line) {
    if (line > 1) stream += "\r\n";
    for (int i = 0; i < kScreenCols - 1; ++i) stream += static_cast<char>('A' + (line + i) % 26);
  }
  return stream + "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H\x1b[0;36m";
}

// The text lines of a stretch with no ESC, each shaped so that its rows or its column at the
// line end differ: short, wrapping over one or two rows, exactly a row, with BS, TAB and CR
// inside, LF with no CR, CR with no LF before the CR LF.
std::string StretchLine(int shape, int index) {
  const std::string tag = "L" + std::to_string(index);
  switch (shape) {
    case 0:
      return tag + "\r\n";
    case 1:
      return tag + std::string(static_cast<std::size_t>(kScreenCols + index * 7 % 90), '=') + "\r\n";
    case 2:
      return tag + std::string(kScreenCols - tag.size(), '#') + "\r\n";
    case 3:
      return tag + "\tab\b\bcd" + std::string(static_cast<std::size_t>(index % 70), '-') + "\t\t\r\n";
    case 4:
      return tag + "\n";
    default:
      return tag + "xyz\rQ\r\r\n";
  }
}

// Stretches with no ESC around the rows that decide the screen: from each starting row, line
// ends from one under a screenful to past two (wrapped rows, BS, TAB and CR among them), bells
// making the write long; in one write, with the old screen written apart, and cut once more.
TEST(ConsoleRuns, StretchesAroundAScreenfulOfRowsGiveTheSameScreens) {
  for (int row : {1, 2, 13, 24, 25}) {
    for (int shape = 0; shape < 6; ++shape) {
      for (int lines = kScreenRows - 2; lines <= 2 * kScreenRows + 2; ++lines) {
        const std::string old = OldScreenThenCursorAt(1 + row * 3 % kScreenCols, row);
        std::string stream = old + "first line\r\n";
        for (int line = 0; line < lines; ++line) stream += StretchLine(shape, line);
        stream += std::string(2 * kScreenCols * kScreenRows, '\a');
        const std::string label = "row " + std::to_string(row) + ", shape " + std::to_string(shape) +
                                  ", " + std::to_string(lines) + " lines";
        for (bool status : {false, true}) {
          ExpectSameScreens(stream, {}, status, label);
          ExpectSameScreens(stream, {old.size()}, status, label + ", old screen apart");
          ExpectSameScreens(stream, {old.size(), old.size() + 40 + static_cast<std::size_t>(lines)}, status,
                            label + ", cut");
        }
      }
    }
  }
}

// What follows a long stretch: a clear (as ESC[2J, with its bytes in the next write from any
// of them on, or as another clear's spelling), a form feed, a parameter that makes it no
// clear, or a sequence that moves the cursor.
TEST(ConsoleRuns, StretchesEndingInAClearOrASequenceGiveTheSameScreens) {
  const std::string ends[] = {"\x1b[2J", "\x1b[02J", "\x1b[2;1J", "\x1b[25J", "\x1b[2K", "\x1b[2A",
                              "\x1b[2", "\f", "\x1b[1;31m\f"};
  for (int row : {1, 25}) {
    for (const std::string& end : ends) {
      const std::string old = OldScreenThenCursorAt(5, row);
      std::string stretch = "first\r\n";
      for (int line = 0; line < 60; ++line) stretch += StretchLine(line % 6, line);
      const std::string stream = old + stretch + end + "after\r\nrest";
      const std::size_t endAt = old.size() + stretch.size();
      for (bool status : {false, true}) {
        for (std::size_t cut = endAt; cut <= endAt + end.size(); ++cut) {
          ExpectSameScreens(stream, {old.size(), cut}, status, "row " + std::to_string(row) + ", end " +
                                                                   std::to_string(&end - ends) + ", cut " +
                                                                   std::to_string(cut - endAt));
        }
      }
    }
  }
}

}  // namespace

// Stretches of glyphs and line ends only, as a plain screen file gives them: lines of every
// length up to two rows (80 exactly wraps at once), CR alone, LF alone, blank lines, written
// from every starting row and in one write or in pieces, so that a write scrolls none, a few or
// many screens' worth of rows.
TEST(ConsoleRuns, PlainLinesScrollingManyScreensGiveTheSameScreen) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    std::string stream = "\x1b[" + std::to_string(1 + round % kScreenRows) + ";" +
                         std::to_string(1 + round * 7 % kScreenCols) + "H";
    if (round % 3 == 0) stream += "\x1b[1;33;44m";  // rows scrolled in take the current colour
    const int lines = round % 4 == 0 ? 3 : 20 + round * 10;
    for (int line = 0; line < lines; ++line) {
      const std::size_t length = random() % 4 == 0 ? kScreenCols * (1 + random() % 2) - random() % 2
                                                   : random() % 100;
      for (std::size_t i = 0; i < length; ++i) stream += static_cast<char>(0x20 + random() % 0xDF);
      const int end = static_cast<int>(random() % 8);
      stream += end == 0 ? "\r" : end == 1 ? "\n" : end == 2 ? "\n\n\r" : "\r\n";
    }
    const bool status = round % 2 == 1;
    ExpectSameScreens(stream, {}, status, "round " + std::to_string(round) + ", one write");
    for (const auto& cuts : CutsFor(stream.size(), random)) {
      ExpectSameScreens(stream, cuts, status, "round " + std::to_string(round));
    }
  }
}

namespace {

// A line of ANSI art in the colours `random` picks: runs of blocks between SGR sequences with
// and without a reset, moves along the row, and now and then a sequence of the rarer kinds
// that keep to the row (private, unknown, abandoned, too many or too long parameters, an
// intermediate, reverse and concealed, a move down, a backspace or tab).
std::string ArtLine(std::mt19937& random) {
  static const std::string kRowLocal[] = {
      "\x1b[?25l", "\x1b[5z", "\x1b[12\r", "\x1b[3\x1b[1m", "\x1bx", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;31m",
      "\x1b[99999999999m", "\x1b[ 1m", "\x1b[7m", "\x1b[8m", "\x1b[B", "\x1b[2B", "\x1b[0K", "\b", "\t",
      "\x1b[4D", "\x1b[=2J", "\x1b[2?J", "\x1b[:2J", "\x1b[?s"};
  std::string line;
  const int runs = std::uniform_int_distribution<int>(3, 14)(random);
  for (int i = 0; i < runs; ++i) {
    switch (random() % 8) {
      case 0:
        line += "\x1b[0;" + std::to_string(30 + random() % 8) + ";" + std::to_string(40 + random() % 8) + "m";
        break;
      case 1:
        line += "\x1b[" + std::to_string(1 + random() % 9) + "C";
        break;
      case 2:
        line += kRowLocal[random() % std::size(kRowLocal)];
        break;
      default:
        line += "\x1b[" + std::to_string(random() % 2 == 0 ? 30 + random() % 8 : 40 + random() % 8) + "m";
        break;
    }
    const std::size_t glyphs = 2 + random() % 7;
    for (std::size_t g = 0; g < glyphs; ++g) line += static_cast<char>("\xdb\xdc\xdf\xb0\xb1\xb2 .:$"[random() % 10]);
  }
  // Some lines are blank, some wrap, some end with LF alone.
  if (random() % 9 == 0) line.clear();
  if (random() % 11 == 0) line += std::string(kScreenCols + random() % kScreenCols, '\xb1');
  return line + (random() % 13 == 0 ? "\n" : "\r\n");
}

// Art of `lines` lines with, every `gap` lines on the average, one of the sequences that do not
// keep to the rows (moves up or to a place, save and restore, clears of each spelling).
std::string ArtWithRareMoves(std::mt19937& random, int lines, int gap) {
  static const std::string kRare[] = {"\x1b[3A", "\x1b[10;5H", "\x1b[5f", "\x1b[H", "\x1b[s", "\x1b[u",
                                      "\x1b[2J", "\x1b[02J", "\x1b[2;3J", "\x1b[2 J", "\x1b[J", "\x1b[1J",
                                      "\f", "\x1b[3J", "\x1b[20A", "\x1b[24;1H"};
  std::string stream;
  for (int line = 0; line < lines; ++line) {
    if (static_cast<int>(random() % static_cast<unsigned>(gap)) == 0) stream += kRare[random() % std::size(kRare)];
    stream += ArtLine(random);
  }
  return stream;
}

// Cuts into writes of one size each, from a byte to 256 KiB, and of sizes mixed at random.
std::vector<std::vector<std::size_t>> LargeCutsFor(std::size_t size, std::mt19937& random) {
  std::vector<std::vector<std::size_t>> all;
  for (std::size_t piece : {std::size_t{4096}, std::size_t{40000}, std::size_t{64 * 1024}, std::size_t{256 * 1024}}) {
    all.emplace_back();
    for (std::size_t at = piece; at < size; at += piece) all.back().push_back(at);
  }
  all.emplace_back();
  for (std::size_t at = 0;;) {
    at += random() % 2 == 0 ? 1 + random() % 300 : 1 + random() % (256 * 1024);
    if (at >= size) break;
    all.back().push_back(at);
  }
  all.emplace_back();
  return all;
}

}  // namespace

// ANSI art in large writes, with moves up and to places, saves and restores and clears from
// never to every few lines: a write is written from its last clear or from a line start a
// screenful of line ends before its end, and must leave what the byte-at-a-time reading leaves.
TEST(ConsoleRuns, ArtWithRareMovesInLargeWritesGivesTheSameScreens) {
  std::mt19937 random(2026);
  for (int gap : {1, 5, 30, 200, 1000, 100000}) {
    for (int seed = 0; seed < 2; ++seed) {
      std::string stream = OldScreenThenCursorAt(1 + seed * 40, 13) + ArtWithRareMoves(random, 2500, gap);
      if (seed == 1) stream += "\x1b[1;3";  // the write ends in a sequence
      const std::string label = "gap " + std::to_string(gap) + ", seed " + std::to_string(seed);
      for (bool status : {false, true}) {
        for (const auto& cuts : LargeCutsFor(stream.size(), random)) ExpectSameScreens(stream, cuts, status, label);
      }
    }
  }
}

// The same, written a byte at a time and in small pieces.
TEST(ConsoleRuns, ArtWithRareMovesInSmallWritesGivesTheSameScreens) {
  std::mt19937 random(77);
  for (int gap : {3, 60}) {
    const std::string stream = ArtWithRareMoves(random, 300, gap);
    for (const auto& cuts : CutsFor(stream.size(), random)) ExpectSameScreens(stream, cuts, false, "gap " + std::to_string(gap));
  }
}

// Around the line ends that decide a restart: from each starting row, art lines in changing
// colours (blank rows among them, so a row scrolled in blank is told from one cleared blank),
// moves down, and a sequence that does not keep to the rows or a clear, placed at the line
// start, among the line ends before the restart or among the last lines.
TEST(ConsoleRuns, LineEndsAroundARestartGiveTheSameScreens) {
  const std::string sequences[] = {"", "\x1b[s", "\x1b[A", "\x1b[20A", "\x1b[H", "\x1b[1;80H", "\x1b[5;5H",
                                   "\x1b[2J", "\x1b[J", "\x1b[3B", "\x1b[s\x1b[u"};
  std::mt19937 random(5);
  for (int row : {1, 2, 13, 24, 25}) {
    for (const std::string& sequence : sequences) {
      for (int placed : {0, 20, 30}) {
        for (int lines = 2 * kScreenRows - 5; lines <= 2 * kScreenRows + 3; ++lines) {
          const std::string old = OldScreenThenCursorAt(1 + row * 3 % kScreenCols, row);
          std::string art;
          for (int line = 0; line < 800; ++line) art += "\x1b[" + std::to_string(41 + line % 7) + "m" + ArtLine(random);
          for (int line = 0; line < lines; ++line) {
            if (line == placed) art += sequence;
            art += "\x1b[" + std::to_string(40 + line % 8) + "m";
            art += line % 4 == 0 ? "\r\n" : line % 9 == 0 ? "\x1b[B\r\n" : line % 3 == 0 ? "x\x1b[K\r\n" : ArtLine(random);
          }
          const std::string stream = old + art + std::string(100, '\a');
          const std::string label = "row " + std::to_string(row) + ", sequence " + std::to_string(&sequence - sequences) +
                                    " at " + std::to_string(placed) + ", " + std::to_string(lines) + " lines";
          ExpectSameScreens(stream, {old.size()}, false, label);
          ExpectSameScreens(stream, {old.size()}, true, label + ", status line");
        }
      }
    }
  }
}

// Lines ended by LF alone with one CR among them, mid-line, at each place before the end: the
// cursor's row at the CR is known only from a screenful of line feeds before it, and after a
// CR with fewer line feeds on either side the rows before it stay on the screen.
TEST(ConsoleRuns, ACrAmongLineFeedsAloneGivesTheSameScreens) {
  std::mt19937 random(11);
  std::string art;
  for (int line = 0; line < 700; ++line) art += ArtLine(random);
  for (int row : {1, 13, 25}) {
    for (int lines : {30, 49, 56}) {
      for (int cr = 0; cr < lines; ++cr) {
        const std::string old = OldScreenThenCursorAt(5, row);
        std::string stream = old + art;
        for (int line = 0; line < lines; ++line) {
          std::string text = ArtLine(random);
          text.erase(text.find_last_not_of("\r\n") + 1);
          if (line == cr) text.insert(text.size() / 2, "\r");
          stream += "\x1b[" + std::to_string(40 + line % 8) + "m" + text + "\n";
        }
        const std::string label = "row " + std::to_string(row) + ", CR on line " + std::to_string(cr) + " of " +
                                  std::to_string(lines);
        ExpectSameScreens(stream, {old.size()}, false, label);
        ExpectSameScreens(stream, {old.size()}, true, label + ", status line");
      }
    }
  }
}

// A cursor save among many 's' that save nothing (letters, after parameter bytes or a '[',
// private, abandoned), near the restart or far before it, at every place of a 64-byte step:
// the write must leave the cursor saved there, whatever it is spelt.
TEST(ConsoleRuns, ASaveAmongManyLettersSGivesTheSameScreens) {
  static const std::string kDecoys[] = {"s",  "ss", " s", "$s", ";s", "[s", "0s", "2;s", "?s",
                                        "\x1b[?s", "\x1b[?1;2s", "\x1bs", "\x1b[:s", "\x1b[\rs"};
  static const std::string kSaves[] = {"\x1b[s", "\x1b[1;2s", "\x1b[ s", "\x1b[12\x1b[s"};
  std::mt19937 random(12);
  std::vector<std::string> lines;
  for (int line = 0; line < 900; ++line) {
    // At the line's start and before its end no sequence is open.
    std::string text = kDecoys[random() % std::size(kDecoys)] + ArtLine(random);
    text.insert(text.find_last_not_of("\r\n") + 1, kDecoys[random() % std::size(kDecoys)]);
    lines.push_back(text);
  }
  for (const std::string& save : kSaves) {
    for (int after : {30, 52, 60, 200, 800}) {
      for (std::size_t shift = 0; shift <= 64; shift += 1 + random() % 5) {
        std::string stream = OldScreenThenCursorAt(7, 9);
        for (std::size_t line = 0; line < lines.size(); ++line) {
          if (static_cast<int>(lines.size() - line) == after) {
            stream += std::string(shift, 's') + save;
          }
          stream += lines[line];
        }
        const std::string label = "save " + std::to_string(&save - kSaves) + ", " + std::to_string(after) +
                                  " lines before the end, shifted " + std::to_string(shift);
        ExpectSameScreens(stream, {}, false, label);
        ExpectSameScreens(stream, {stream.size() / 2}, true, label + ", status line");
      }
    }
  }
}

// Writes of few lines, long with colours, short of a row or some wrapping, from each row: the
// line ends before a CR bring the cursor to the last row only when they are a screenful less
// one, counted from the write's start.
TEST(ConsoleRuns, FewLongLinesInALargeWriteGiveTheSameScreens) {
  std::mt19937 random(13);
  const auto longLine = [&](int index, bool wraps) {
    std::string line;
    for (int run = 0; run < 200; ++run) line += "\x1b[" + std::to_string(30 + random() % 8) + "m";
    line += "#" + std::to_string(index);
    if (wraps && index % 5 == 0) line += std::string(kScreenCols, '\xb2');
    return line + "\r\n";
  };
  for (bool wraps : {false, true}) {
    for (int row : {1, 2, 13, 25}) {
      for (int before = kScreenRows - 4; before <= kScreenRows + 1; ++before) {
        for (int after = kScreenRows - 1; after <= kScreenRows + 1; ++after) {
          const std::string old = OldScreenThenCursorAt(3, row);
          std::string stream = old;
          for (int line = 0; line < before + after; ++line) stream += longLine(line, wraps);
          const std::string label = "row " + std::to_string(row) + ", " + std::to_string(before) + " and " +
                                    std::to_string(after) + " lines" + (wraps ? ", some wrapping" : "");
          ExpectSameScreens(stream, {old.size()}, false, label);
        }
      }
    }
  }
}

// The parameters record after a write whose last CSI sequence lies far before its restart,
// behind many ESCs that start none, and the write cut inside those.
TEST(ConsoleRuns, ParametersOfASequenceFarBeforeARestartGiveTheSameScreens) {
  std::mt19937 random(8);
  std::string stream;
  for (int line = 0; line < 800; ++line) stream += ArtLine(random);
  stream += "\x1b[?5;7";
  for (int i = 0; i < 100; ++i) stream += "\x1bx";
  for (int line = 0; line < 60; ++line) stream += "plain line " + std::to_string(line) + "\r\n";
  stream += "\x1b";
  for (const auto& cuts : LargeCutsFor(stream.size(), random)) ExpectSameScreens(stream, cuts, false, "far");
}
