// Screen files shown by the run-based display give exactly what the byte-at-a-time display gave
// before it: the caller's bytes, the local transcript and cells, the cursor, the colour state
// and the exit code, for the fuzz corpus and for generated screens, in several sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "door/screen/show_file.h"
#include "door/screen/status_line.h"
#include "door/session/door_session.h"
#include "platform/run/clock.h"
#include "platform/console/local_console.h"
#include "support/door_process.h"
#include "support/kit_test.h"
#include "support/screen_contents.h"
#include "support/show_file_reference.h"
#include "util/control_codes.h"

namespace {

constexpr char kCtrlWByte = 0x17;
constexpr char kCtrlVByte = 0x16;

// Everything a display leaves behind.
struct Outcome {
  int exitCode = 0;
  std::string caller;
  std::string local;
  std::string cells;  // every cell's character and attribute, row by row
  int col = 0;
  int row = 0;
  uint8_t back = 0;
  uint8_t fore = 0;
  uint8_t blink = 0;
  bool operator==(const Outcome&) const = default;
};

struct SessionCase {
  const char* what;
  uint8_t ansi;
  bool localMode;
  bool snoop;
  bool statusLine;
  std::size_t locationLength;  // long ones reach the 80-character cut of a code's text
};

const SessionCase kSessions[] = {
    {"ANSI caller, sysop watching", 1, false, true, false, 12},
    {"plain caller, status line", 0, false, true, true, 12},
    {"ANSI caller, snoop off", 1, false, false, false, 12},
    {"local session, status line", 1, true, true, true, 12},
    {"long location, status line", 1, false, true, true, 79},
    {"location longer than a code shows", 1, false, true, false, 100},
};

// Screens whose clock codes (Ctrl-K I, the seconds) are taken out, so two runs show the same;
// one-second waits become Ctrl-V unless `keepWaits`.
std::string Steady(std::string text, bool keepWaits = false) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i - 1] == kCtrlK && text[i] == 'I') text[i] = 'O';
    if (!keepWaits && text[i - 1] == kCtrlWByte) text[i - 1] = kCtrlVByte;
  }
  if (!keepWaits && !text.empty() && text.back() == kCtrlWByte) text.back() = kCtrlVByte;
  return text;
}

// Screens made of the codes, their letters and their digits, at random, with long lines too.
std::vector<std::string> GeneratedScreens() {
  static const std::string kAlphabet =
      std::string("\x01\x02\x05\x06\x0b\x0c\x1b\x07\r\n[]2JjABCWXORLNPFZ0149786Eex \xff\xb0|~");
  std::mt19937 random(20240611);
  std::vector<std::string> screens;
  for (int n = 0; n < 40; ++n) {
    std::string screen;
    const std::size_t size = random() % 1200;
    for (std::size_t i = 0; i < size; ++i) {
      if (random() % 50 == 0) {
        screen += std::string(random() % 300, 'a' + static_cast<char>(random() % 26));
      } else {
        screen += kAlphabet[random() % kAlphabet.size()];
      }
    }
    if (n % 10 == 9) screen += '\x1a' + screen;  // nothing after Ctrl-Z shows
    screens.push_back(screen);
  }
  return screens;
}

std::vector<std::string> CorpusScreens() {
  std::vector<std::string> screens;
  const std::filesystem::path corpus =
      std::filesystem::path(TVOTE_SOURCE_DIR) / "fuzz" / "corpus" / "show_file_fuzz";
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    screens.push_back(ReadFileBytes(entry.path()));
  }
  return screens;
}

// Codes whose letter is itself a code byte, codes cut short by the line end, and the
// 255-character cut of a line.
const std::vector<std::string> kChainedCodes = {
    "\x06\x0bO\r\n",        "\x06\x0b\r\n",         "\x06\x06" "A\r\n",     "\x0b\x0bO\r\n",
    "\x06\x1b[2jA\r\n",     "\x06\x1b[0m\r\n",      "\x0b]12\x1b[2Jx\r\n",  "\x0b]1\x1b[2J\r\n",
    "\x0b[1\x1b[2Jx\r\n",   "\x0b[\x1b[2J\r\n",     "\x0b]49\r\n",          "\x0b]4\r\n",
    "\x0b]\r\n",            "\x0b[\r\n",            "\x1b[2\r\n",           "\x1b\r\n",
    "\x0b\x01\r\n",         "\x06\x0c\r\n",         "x\x06",                "\x0b]497",
    std::string(253, 'a') + "\x06" "Axyz\r\n",      std::string(254, 'a') + "\x0b]497\r\n",
    std::string(252, 'a') + "\x1b[2J\r\n",          std::string(255, 'a') + "\x06" "A\r\n",
};

class ShowFileReferenceTest : public KitTest {
 protected:
  // The screens are files in a directory of their own, entered for the test.
  void SetUp() override {
    KitTest::SetUp();
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    RemoveTree(dir_);
    KitTest::TearDown();
  }

  // A fresh kit (session, local console, caller's line) set up as the case says.
  void Start(const SessionCase& s, const std::string& screen) {
    KitTest::TearDown();
    KitTest::SetUp();
    // Enter for every Ctrl-A: a local session would wait for ever once its keys run out.
    const auto waits = static_cast<std::size_t>(std::count(screen.begin(), screen.end(), '\x01'));
    SetLocalKeys(std::string(waits, '\r'));
    StartRemoteSession(s.ansi);
    Session.LocalMode = s.localMode;
    Session.Snoop = s.snoop;
    Session.UserName = "JOHN\x1b[2J SMITH";  // the caller's own control bytes are never sent
    Session.FirstName = "JOHN";
    Session.Location = std::string(s.locationLength, 'Y');
    Session.BaudText = "300 BAUD,N,8,1";
    Session.Security = 100;
    Session.TimeLeft = 45;
    if (s.statusLine) {
      Session.StatusLine = true;
      Session.StatusPage = 1;
      BuildStatusPages();
    }
    Fossil().QueueCallerKeys(std::string(40, '\r'));  // Ctrl-A waits for Enter
  }

  Outcome Run(const SessionCase& s, const std::string& screen,
              const std::function<void()>& show) {
    Start(s, screen);
    Outcome out;
    out.exitCode = RunKit(show);
    out.caller = CallerBytes();
    out.local = LocalBytes();
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const ScreenCell& cell = CellAt(Screen(), col, row);
        out.cells += static_cast<char>(cell.ch);
        out.cells += static_cast<char>(cell.attr);
      }
    }
    out.col = LocalWhereX(Console());
    out.row = LocalWhereY(Console());
    out.back = Session.CurBack;
    out.fore = Session.CurFore;
    out.blink = Session.CurBlink;
    return out;
  }

  // The screen through the old display, ShowFile and ShowScreenText, in every session; a
  // minute that turns during the runs (time left, the date) has them run again.
  void ExpectSameAsReference(const std::string& screen, const SessionCase& s) {
    WriteFileBytes("SCREEN.ANS", screen);
    for (int attempt = 0; attempt < 3; ++attempt) {
      const DosClock before = ReadDosClock();
      const Outcome expected = Run(s, screen, [] { reference::ShowFile("screen.ans"); });
      const Outcome file = Run(s, screen, [] { ShowFile("screen.ans"); });
      const Outcome text = Run(s, screen, [&screen] { ShowScreenText(screen); });
      const DosClock after = ReadDosClock();
      if (before.hour != after.hour || before.minute != after.minute) continue;
      EXPECT_TRUE(file == expected) << s.what << ", ShowFile: " << Printable(screen) << "\n"
                                    << Printable(expected.caller) << "\n" << Printable(file.caller);
      EXPECT_TRUE(text == expected) << s.what << ", ShowScreenText: " << Printable(screen);
      return;
    }
  }

  static std::string Printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 32 && b < 127) {
        out += c;
      } else {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
    }
    return out;
  }

 private:
  const std::filesystem::path oldCwd_ = std::filesystem::current_path();
  const std::string dir_ = MakeTempDir("tvote-showref");
};

TEST_F(ShowFileReferenceTest, CorpusScreensShowAsBefore) {
  const std::vector<std::string> screens = CorpusScreens();
  ASSERT_FALSE(screens.empty());
  for (const std::string& screen : screens) {
    for (const SessionCase& s : kSessions) ExpectSameAsReference(Steady(screen), s);
  }
}

TEST_F(ShowFileReferenceTest, GeneratedScreensShowAsBefore) {
  for (const std::string& screen : GeneratedScreens()) {
    for (const SessionCase& s : kSessions) ExpectSameAsReference(Steady(screen), s);
  }
}

TEST_F(ShowFileReferenceTest, ChainedAndCutShortCodesShowAsBefore) {
  for (const std::string& screen : kChainedCodes) {
    for (const SessionCase& s : kSessions) ExpectSameAsReference(screen, s);
  }
}

// A screen file with the door's own codes on every line: colours, the caller's data, the time
// and line figures between words.
std::string DoorCodeScreen(std::size_t size, uint32_t seed) {
  static const char* const kCodes[] = {"\x06" "A", "\x06" "B", "\x06" "W", "\x0b" "O",
                                       "\x0b" "J", "\x0b" "R", "\x0b" "X"};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::mt19937 random(seed);
  std::string screen;
  while (screen.size() < size) {
    screen += std::string("\x0b[") + kHex[random() % 8] + kHex[random() % 16];
    for (int codes = 3 + static_cast<int>(random() % 4); codes > 0; --codes) {
      screen += std::string(1 + random() % 12, static_cast<char>('a' + random() % 26)) + " ";
      screen += kCodes[random() % 7];
      if (random() % 3 == 0) screen += std::string("\x0b[") + kHex[random() % 16] + kHex[random() % 16];
    }
    screen += "\r\n";
  }
  return screen;
}

// The screens BBSes show, each past the size at which the display's output goes on in a block.
TEST_F(ShowFileReferenceTest, ScreensOfEveryKindShowAsBefore) {
  uint32_t seed = 11;
  for (const ScreenKind kind : kScreenKinds) {
    const std::string screen = GeneratedScreen(kind, 20 * 1024, seed++);
    SCOPED_TRACE(ScreenKindName(kind));
    for (const SessionCase& s : kSessions) ExpectSameAsReference(screen, s);
  }
  SCOPED_TRACE("the door's own codes");
  const std::string codes = DoorCodeScreen(20 * 1024, seed);
  for (const SessionCase& s : kSessions) ExpectSameAsReference(codes, s);
}

// Larger than a read block: a CR LF split between two blocks, a long line across the next
// boundary, codes everywhere.
TEST_F(ShowFileReferenceTest, ScreenLargerThanAReadBlockShowsAsBefore) {
  constexpr std::size_t kBlock = 64 * 1024;
  std::string screen;
  for (int n = 0; screen.size() < kBlock - 1 - 40; ++n) {
    screen += "line " + std::to_string(n) + " \x06" "A \x0b[1E|\x0b]497\x0bO\r\n";
  }
  screen.resize(kBlock - 1, 'p');
  screen += "\r\n";  // CR ends the first block, its LF begins the second
  while (screen.size() < 2 * kBlock - 100) screen += "\x1b[0;1mmore \x06" "B text\r\n";
  screen += std::string(400, 'L') + "\x0bR\r\nlast\r\n";
  ASSERT_EQ(screen[kBlock - 1], '\r');
  ASSERT_EQ(screen[kBlock], '\n');
  ExpectSameAsReference(screen, kSessions[0]);
  ExpectSameAsReference(screen, kSessions[1]);
}

// Lines made of codes at every place a code can fall: at a line's start and end (where its text
// and the line end are cut to 80), on the 255-character cut, across the gathered blocks' and
// the read blocks' edges; clears of both kinds among them, CR without LF, a lone LF, Ctrl-Z.
std::string CodesEverywhereScreen(std::size_t size, uint32_t seed) {
  static const std::vector<std::string> kPieces = {
      "\x06" "A", "\x06" "B", "\x06" "C", "\x06" "W", "\x06" "X", "\x06" "Q", "\x0b" "O",
      "\x0b" "J", "\x0b" "R", "\x0b" "W", "\x0b" "X", "\x0b" "L", "\x0b" "?", "\x0b[1E",
      "\x0b[8F", "\x0b[x3", "\x0b]497", "\x0b]258", "\x0b]12", "\x1b[2J", "\x1b[2j", "\x0c",
      "\x1b[0;1m", "\x06\x0bO", "\x02", "\x07", "words ", "more words here ",
  };
  static const std::vector<std::string> kEnds = {"\r\n", "\r\n", "\r\n", "\r", "\n"};
  std::mt19937 random(seed);
  std::string screen;
  while (screen.size() < size) {
    std::string line;
    const std::size_t length = random() % 4 == 0 ? 240 + random() % 30 : random() % 90;
    while (line.size() < length) line += kPieces[random() % kPieces.size()];
    if (random() % 3 == 0) line += kPieces[random() % 12];  // a code right at the line end
    screen += line + kEnds[random() % kEnds.size()];
  }
  return screen;
}

TEST_F(ShowFileReferenceTest, CodesAtEveryEdgeShowAsBefore) {
  const std::string small = CodesEverywhereScreen(24 * 1024, 3);
  for (const SessionCase& s : kSessions) ExpectSameAsReference(small, s);
  std::string large = CodesEverywhereScreen(140 * 1024, 4);
  ExpectSameAsReference(large, kSessions[0]);
  ExpectSameAsReference(large, kSessions[4]);
  large.insert(large.size() / 2, "\x1a");
  ExpectSameAsReference(large, kSessions[0]);
}

// A wait as the letter or the last digit of a code takes the code's text away (one second each).
TEST_F(ShowFileReferenceTest, WaitsInsideCodesShowAsBefore) {
  ExpectSameAsReference(Steady("a\x06\x17" "b\r\n\x0b]12\x17" "d\r\n", true),
                        kSessions[0]);
}

}  // namespace

namespace {

// Stretches of plain lines (shown as they are, in one run) broken by everything that makes a
// line other than plain: codes, an ANSI clear in either case, an ESC that starts none, lines of
// 254 to 256 characters around the cut, a CR without its LF, a lone LF, Ctrl-Z; long enough
// to pass the read blocks' boundaries with lines split across them.
TEST_F(ShowFileReferenceTest, PlainLineStretchesShowAsBefore) {
  const std::vector<std::string> breaks = {
      "\x06" "A code\r\n",  "\x0bO left\r\n", "a \x1b[2J clear\r\n", "\x1b[2j lower\r\n",
      "\x1b[1;33m colour\r\n", "\x1b[2\r\n",  std::string(254, 'a') + "\r\n",
      std::string(255, 'b') + "\r\n",         std::string(256, 'c') + "\r\n",
      "cr alone\r",           "lf\nalone\r\n", "\r\n",     "\x0c",
      "\x1b",                 "\x07 bell\r\n", std::string(600, 'd') + "\x1b[0m\r\n",
  };
  std::mt19937 random(5);
  for (int round = 0; round < 12; ++round) {
    std::string screen;
    const std::size_t size = round < 8 ? 3000 + random() % 9000 : 64 * 1024 + 5000;
    while (screen.size() < size) {
      const int plain = static_cast<int>(random() % 60);
      for (int line = 0; line < plain; ++line) {
        screen += "plain " + std::to_string(line) + std::string(random() % 90, 'x') + "\r\n";
      }
      screen += breaks[random() % breaks.size()];
    }
    if (round % 4 == 3) screen += "\x1a" "after the end\r\n";
    if (round % 4 == 2) screen += "last line without its end";
    for (const SessionCase& s : kSessions) ExpectSameAsReference(screen, s);
  }
}

}  // namespace

namespace {

// A screen whose byte `at` of `piece` lies at `offset`: whole plain lines, then a part of one,
// before it; plain lines after it.
std::string PieceAt(std::size_t offset, const std::string& piece, std::size_t at) {
  std::string screen;
  const std::size_t before = offset - at;
  while (before - screen.size() >= 64) screen += std::string(60, static_cast<char>('e' + screen.size() % 7)) + "\r\n";
  screen += std::string(before - screen.size(), 'q');
  screen += piece;
  for (int line = 0; line < 4; ++line) screen += "after " + std::to_string(line) + "\r\n";
  return screen;
}

// Plain stretches are read 64 bytes a step from their start (the file's first byte here): every
// kind of break, a CR's LF and the 255-character cut on each side of those steps' edges, of the
// stretch's 16 KiB end and of the read block's.
TEST_F(ShowFileReferenceTest, BreaksAtTheEdgesOfPlainStepsShowAsBefore) {
  struct Piece {
    std::string bytes;
    std::size_t at;  // the byte that falls on the offset
  };
  const std::vector<Piece> pieces = {
      {"\r" "no lf\r\n", 0}, {"\r\n", 0},   {"\r\n", 1},          {"\x1b[2J", 0},    {"\x1b[2j", 0},
      {"\x1b[0m", 0},        {"\x1b[2\r\n", 0}, {"\x06" "A", 0},  {"\x0b]497", 0},   {"\n", 0},
      {"\x09tab", 0},        {"\x1a", 0},
  };
  std::vector<std::size_t> offsets = {1, 2, 3};
  for (const std::size_t edge : {64u, 128u, 192u, 16 * 1024u, 16 * 1024u + 256}) {
    for (std::size_t offset = edge - 4; offset <= edge + 4; ++offset) offsets.push_back(offset);
  }
  for (const std::size_t offset : offsets) {
    for (const Piece& piece : pieces) {
      SCOPED_TRACE(offset);
      const std::string screen = PieceAt(offset, piece.bytes, piece.at);
      ExpectSameAsReference(screen, kSessions[0]);
      ExpectSameAsReference(screen, kSessions[4]);
    }
    for (const std::size_t length : {254u, 255u, 256u}) {
      // The long line's CR on the offset, and its first character.
      if (offset >= length + 2) {
        ExpectSameAsReference(PieceAt(offset, "\r\n" + std::string(length, 'a') + "\r\n", length + 2), kSessions[0]);
      }
      if (offset >= 2) ExpectSameAsReference(PieceAt(offset, "\r\n" + std::string(length, 'b') + "\r\n", 2), kSessions[0]);
    }
  }
  for (std::size_t offset = 64 * 1024 - 3; offset <= 64 * 1024 + 2; ++offset) {
    for (const Piece& piece : pieces) ExpectSameAsReference(PieceAt(offset, piece.bytes, piece.at), kSessions[0]);
  }
}

}  // namespace
