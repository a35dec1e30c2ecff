// The output calls hand whole runs to the line and the local screen; what reaches the caller,
// the local cells and the transcript are exactly what the byte-at-a-time calls gave, for the
// fuzz corpora and generated prompt lines, in every kind of session, and through the real POSIX
// line with its telnet and UTF-8 codings.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "door/comm/fossil.h"
#include "door/comm/output.h"
#include "door/screen/status_line.h"
#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "door/session/wait_polls.h"
#include "platform/console/local_console.h"
#include "platform/line/posix_fossil.h"
#include "platform/run/clock.h"
#include "support/scoped_env.h"
#include "support/door_process.h"
#include "support/kit_test.h"
#include "support/output_reference.h"
#include "support/screen_contents.h"

namespace {

using output_reference::kBlockCalls;
using output_reference::kByteCalls;
using output_reference::OutputCalls;
using output_reference::WriteOutputScript;

// What a run leaves behind, for comparing the two ways of writing. The defaulted comparison covers
// every field, so a field added here is compared without further changes.
struct Outcome {
  int exitCode = 0;
  std::string caller;
  std::string local;
  std::string cells;
  int col = 0;
  int row = 0;
  bool operator==(const Outcome&) const = default;
};

// Two bytes a cell, character then attribute, row by row: 80 by 25 cells give 4000 bytes, and a
// difference in colour alone still shows.
std::string Cells(const LocalScreen& screen) {
  std::string cells;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const ScreenCell& cell = CellAt(screen, col, row);
      cells += static_cast<char>(cell.ch);
      cells += static_cast<char>(cell.attr);
    }
  }
  return cells;
}

struct SessionCase {
  const char* what;
  uint8_t ansi;
  bool localMode;
  bool snoop;
  bool statusLine;
};

// Seven of the sixteen mixes the four flags allow; a comparison is made in each of them.
const SessionCase kSessions[] = {
    {"ANSI caller, sysop watching", 1, false, true, false},
    {"plain caller, sysop watching", 0, false, true, false},
    {"ANSI caller, snoop off", 1, false, false, false},
    {"ANSI caller, status line", 1, false, true, true},
    {"plain caller, snoop off, status line", 0, false, false, true},
    {"local session", 1, true, true, false},
    {"local session, status line", 0, true, true, true},
};

std::vector<std::string> Corpus(const char* name) {
  std::vector<std::string> texts;
  // The corpus is read from the source tree when the test runs; if the directory is absent, the
  // iterator throws.
  const std::filesystem::path dir = std::filesystem::path(TVOTE_SOURCE_DIR) / "fuzz" / "corpus" / name;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    texts.push_back(ReadFileBytes(entry.path()));
  }
  return texts;
}

// Prompt lines of glyphs, bells, controls, colour and cursor sequences, and long runs.
std::vector<std::string> GeneratedLines() {
  // Pieces are cut from it at random places, so sequences come out whole, torn or run together.
  // The blank after \xdb also ends that escape: an a directly behind it would be read as another
  // hex digit.
  static const std::string kAlphabet = std::string(
      "\a\b\t\r\n\x0c\x1b\x1b[2J\x1b[0;1;33m\x1b[5B\x1b[K\x1b[s\x1b[u\xff\xb0\xdb abcXYZ0123|~;[");
  // The fixed seed repeats the same lines on every run of a build, so that a failure can be
  // reproduced.
  std::mt19937 random(1993);
  std::vector<std::string> lines;
  for (int n = 0; n < 30; ++n) {
    std::string text;
    // A target, not a limit: 0 gives an empty line, and the last piece may go past the size.
    const std::size_t size = random() % 3000;
    while (text.size() < size) {
      if (random() % 40 == 0) {
        text += std::string(random() % 200, static_cast<char>('a' + random() % 26));
      } else {
        const std::size_t at = random() % kAlphabet.size();
        // One to four bytes; substr stops at the end of the alphabet, so a piece cut there is
        // merely shorter.
        text += kAlphabet.substr(at, 1 + random() % 4);
      }
    }
    lines.push_back(text);
  }
  return lines;
}

class OutputBlocksTest : public KitTest {
 protected:
  Outcome Run(const SessionCase& s, const std::function<void()>& body) {
    // A single test makes many runs, so the fixture is taken down and set up again for each;
    // neither way of writing starts from cells, a cursor or recorded bytes the other left.
    KitTest::TearDown();
    KitTest::SetUp();
    StartRemoteSession(s.ansi);
    // The case's flags go on top of what StartRemoteSession sets up, so they have to follow it.
    Session.LocalMode = s.localMode;
    Session.Snoop = s.snoop;
    if (s.statusLine) {
      Session.StatusLine = true;
      Session.StatusPage = 1;
      BuildStatusPages();
    }
    Outcome out;
    out.exitCode = RunKit(body);
    out.caller = CallerBytes();
    out.local = LocalBytes();
    out.cells = Cells(Screen());
    out.col = LocalWhereX(Console());
    out.row = LocalWhereY(Console());
    return out;
  }

  // The same script both ways in every session; a five-second slot that turns between the two
  // (the status line redrawn in one only) has them run again.
  void ExpectSameAsBytes(const std::string& text) {
    for (const SessionCase& s : kSessions) {
      for (int attempt = 0; attempt < 3; ++attempt) {
        const DosClock before = ReadDosClock();
        const Outcome expected = Run(s, [&] { WriteOutputScript(kByteCalls, text); });
        const Outcome got = Run(s, [&] { WriteOutputScript(kBlockCalls, text); });
        const DosClock after = ReadDosClock();
        // Minute times 60 plus the slot number, 0 to 11, names a slot within the hour: 7 minutes
        // 59 seconds gives 431, 8 minutes 0 seconds gives 480. When the two readings differ, the
        // outcomes are thrown away and both runs repeated, with three attempts at most.
        if (before.minute * 60 + before.second / 5 != after.minute * 60 + after.second / 5) continue;
        EXPECT_EQ(got.caller, expected.caller) << s.what;
        EXPECT_EQ(got.local, expected.local) << s.what;
        // The whole outcome comes last; the caller's and local bytes have checks of their own,
        // which print what differed.
        EXPECT_TRUE(got == expected) << s.what << " (cells, cursor or exit code)";
        break;
      }
    }
  }
};

TEST_F(OutputBlocksTest, CorpusTextsGoOutAsByteByByte) {
  for (const char* corpus : {"prompts_fuzz", "console_ansi_fuzz", "show_file_fuzz"}) {
    const std::vector<std::string> texts = Corpus(corpus);
    // An empty corpus would otherwise pass with nothing compared.
    ASSERT_FALSE(texts.empty()) << corpus;
    for (const std::string& text : texts) ExpectSameAsBytes(text);
  }
}

TEST_F(OutputBlocksTest, ScreensOfEveryKindGoOutAsByteByByte) {
  // Seeds count up from 3 in the order of the kinds, so a kind put in the middle changes the
  // screens of those behind it.
  uint32_t seed = 3;
  for (const ScreenKind kind : kScreenKinds) {
    SCOPED_TRACE(ScreenKindName(kind));
    ExpectSameAsBytes(GeneratedScreen(kind, 3000, seed++));
  }
}

// Every colour, the out-of-range ones included, and every blink value that means steady.
TEST_F(OutputBlocksTest, EveryColourGoesOutAsByteByByte) {
  for (const SessionCase& s : kSessions) {
    // Takes the setter as a parameter, so that both ways make the same 4 * 10 * 20 = 800 calls in
    // the same order within one run. A call therefore starts from the colour the call before it
    // left.
    const auto every = [](void (*setColour)(uint8_t, uint8_t, uint8_t)) {
      for (int blink : {0, 1, 2, 255}) {
        for (int back = 0; back < 10; ++back) {
          for (int fore = 0; fore < 20; ++fore) {
            setColour(static_cast<uint8_t>(back), static_cast<uint8_t>(fore), static_cast<uint8_t>(blink));
          }
        }
      }
    };
    const Outcome expected = Run(s, [&] { every(kByteCalls.setColour); });
    const Outcome got = Run(s, [&] { every(kBlockCalls.setColour); });
    EXPECT_EQ(got.caller, expected.caller) << s.what;
    EXPECT_TRUE(got == expected) << s.what;
  }
}

TEST_F(OutputBlocksTest, GeneratedPromptLinesGoOutAsByteByByte) {
  for (const std::string& text : GeneratedLines()) ExpectSameAsBytes(text);
}

// A failing line ends a block write as it ended the byte-by-byte one: reason 7.
TEST_F(OutputBlocksTest, TransmitErrorEndsABlockWithCode7) {
  StartRemoteSession();
  Fossil().SetSendFails(true);
  EXPECT_EQ(RunKit([] { SendText(0, 7, 0, "a whole line of text"); }), 7);
}

// telnet and charset are the values DOOR_TELNET and DOOR_CHARSET have during the run.
struct LineCase {
  const char* what;
  const char* telnet;
  const char* charset;
};

class PosixOutputBlocksTest : public KitTest, public ::testing::WithParamInterface<LineCase> {
 protected:
  // What the far end of a real socketpair receives when the script is written one way.
  std::string Received(const OutputCalls& w, const std::string& text) {
    KitTest::TearDown();
    KitTest::SetUp();
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    std::string got;
    // Reads while the door writes: a text larger than the socket's buffers would otherwise block
    // the writer. Only this thread touches got until it is joined.
    std::thread reader([&got, far = fds[0]] {
      char buffer[65536];
      ssize_t n;
      while ((n = read(far, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    });
    {
      // The door's end is passed by number through the environment, which has to be set before the
      // line object is built.
      ScopedEnv line("DOOR_COM1", "fd:" + std::to_string(fds[1]));
      ScopedEnv telnet("DOOR_TELNET", GetParam().telnet);
      ScopedEnv charset("DOOR_CHARSET", GetParam().charset);
      PosixFossil posix(NoteHandedOver(), SessionOutputWaits());
      // Declared after posix and so destroyed before it, which keeps the kit from holding on to a
      // driver that is gone.
      const KitPartsInUse parts({posix, Console(), SessionOutputWaits()});
      StartRemoteSession(1);
      Session.Snoop = true;
      EXPECT_EQ(RunKit([&] {
                  FossilActivate(0);
                  WriteOutputScript(w, text);
                  // Sends what is still buffered, so that the end of the text is not missing from
                  // what the far end received.
                  posix.Drain();
                }),
                0);
    }
    // Closing the door's end gives the reader its end of file; joining first would leave it
    // waiting in read. The far end is closed after the join, because the thread reads from it.
    close(fds[1]);
    reader.join();
    close(fds[0]);
    return got;
  }
};

TEST_P(PosixOutputBlocksTest, TheLineCarriesTheSameBytes) {
  std::vector<std::string> texts = GeneratedLines();
  for (const std::string& text : Corpus("console_ansi_fuzz")) texts.push_back(text);
  std::string big;  // more than the transmit buffer in one go
  while (big.size() < 40000) big += std::string("\xff\xb0\x1b[2J long line \xdb\r") + std::string(200, '\xcd') + "\n";
  // A round adds 220 bytes, so 182 rounds bring the text to 40040.
  texts.push_back(big);
  for (const std::string& text : texts) {
    // The two ways are compared with each other, not with fixed bytes, so one check serves every
    // coding.
    EXPECT_EQ(Received(kBlockCalls, text), Received(kByteCalls, text)) << GetParam().what;
  }
}

INSTANTIATE_TEST_SUITE_P(Codings, PosixOutputBlocksTest,
                         ::testing::Values(LineCase{"plain", "OFF", "CP437"},
                                           LineCase{"telnet", "ON", "CP437"},
                                           LineCase{"UTF-8", "OFF", "UTF-8"},
                                           LineCase{"telnet and UTF-8", "ON", "UTF-8"}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           // Test names may hold only letters, digits and underscores: "telnet and
                           // UTF-8" becomes telnet_and_UTF_8.
                           for (char& c : name) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
