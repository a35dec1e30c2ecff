// A local console off the terminal, its transcript handed to a sink: cells, transcript, modes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/console/local_console.h"

namespace {

// Drives a local console through its free functions and checks the screen cells, the cursor, the
// mode and the bytes the sink receives. Each test starts from the console SetUp builds, and a test
// that needs scripted keys or a second console calls Restart. Writes go to both cells and
// transcript until a decision sets the mode, after which the transcript either goes on or stops.
class LocalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  // A new console, with these sysop keys.
  void Restart(std::string_view keys = {}) {
    transcript_.clear();
    console_ = std::make_unique<LocalConsole>([this](std::string_view b) { transcript_ += b; }, keys);
  }
  LocalConsole& Console() { return *console_; }
  LocalScreen& Screen() { return ConsoleScreen(*console_); }
  // Declared before console_, so it is destroyed after the console whose sink appends to it.
  std::string transcript_;

 private:
  std::unique_ptr<LocalConsole> console_;
};

TEST_F(LocalConsoleTest, WritesReachCellsAndTranscriptUntilDecided) {
  EXPECT_EQ(CurrentLocalConsoleMode(Console()), LocalConsoleMode::Undecided);
  LocalWrite(Console(), "\x1b[0;1;37;40mHello\r\n");
  EXPECT_EQ(transcript_, "\x1b[0;1;37;40mHello\r\n");
  EXPECT_EQ(CellAt(Screen(), 1, 1).ch, 'H');
  // Bold adds 8 to white 7 on black 0, giving 0x0F.
  EXPECT_EQ(CellAt(Screen(), 1, 1).attr, 0x0F);
  EXPECT_EQ(LocalWhereY(Console()), 2);
}

TEST_F(LocalConsoleTest, CursorOperationsChangeOnlyTheCells) {
  LocalWrite(Console(), "abcdef");
  LocalGotoXY(Console(), 3, 1);
  LocalSetTextAttr(Console(), 0x1E);
  LocalClrEol(Console());
  EXPECT_EQ(transcript_, "abcdef");
  EXPECT_EQ(CellAt(Screen(), 2, 1).ch, 'b');
  EXPECT_EQ(CellAt(Screen(), 3, 1).ch, ' ');
  // The clear fills columns 3 to 80 with the current attribute and leaves the cursor at 3.
  EXPECT_EQ(CellAt(Screen(), 80, 1).attr, 0x1E);
  EXPECT_EQ(LocalWhereX(Console()), 3);
  LocalClrScr(Console());
  EXPECT_EQ(CellAt(Screen(), 1, 1).ch, ' ');
  EXPECT_EQ(LocalWhereX(Console()), 1);
  EXPECT_EQ(LocalWhereY(Console()), 1);
}

TEST_F(LocalConsoleTest, GotoIsKeptOnTheScreen) {
  // Each coordinate is clamped on its own: column 0 becomes 1 and row 99 becomes 25.
  LocalGotoXY(Console(), 0, 99);
  EXPECT_EQ(LocalWhereX(Console()), 1);
  EXPECT_EQ(LocalWhereY(Console()), 25);
  LocalGotoXY(Console(), 81, -3);
  EXPECT_EQ(LocalWhereX(Console()), 80);
  EXPECT_EQ(LocalWhereY(Console()), 1);
}

TEST_F(LocalConsoleTest, LocalLineKeepsTranscriptAfterDecision) {
  LocalWrite(Console(), "before ");
  DecideLocalConsole(Console(), false);
  EXPECT_EQ(CurrentLocalConsoleMode(Console()), LocalConsoleMode::Transcript);
  LocalWrite(Console(), "after");
  EXPECT_EQ(transcript_, "before after");
}

TEST_F(LocalConsoleTest, CallerOnStdioStopsTheTranscriptButNotTheCells) {
  LocalWrite(Console(), "a");
  DecideLocalConsole(Console(), true);
  EXPECT_EQ(CurrentLocalConsoleMode(Console()), LocalConsoleMode::Off);
  LocalWrite(Console(), "b");
  EXPECT_EQ(transcript_, "a");
  EXPECT_EQ(CellAt(Screen(), 2, 1).ch, 'b');
}

TEST_F(LocalConsoleTest, FirstDecisionHolds) {
  DecideLocalConsole(Console(), true);
  // The second call changes nothing; had it counted, the mode would be Transcript.
  DecideLocalConsole(Console(), false);
  EXPECT_EQ(CurrentLocalConsoleMode(Console()), LocalConsoleMode::Off);
}

TEST_F(LocalConsoleTest, ANewConsoleStartsBlankAndUndecided) {
  LocalWrite(Console(), "x");
  DecideLocalConsole(Console(), true);
  Restart();
  EXPECT_EQ(transcript_, "");
  EXPECT_EQ(CellAt(Screen(), 1, 1).ch, ' ');
  EXPECT_EQ(CurrentLocalConsoleMode(Console()), LocalConsoleMode::Undecided);
}

TEST_F(LocalConsoleTest, ScriptedKeysDecodeFunctionKeys) {
  // The literal is split before "d" because \x1bd would be read as one hex escape.
  Restart("a\x1bOP\x1b[21~\x1b" "d");
  std::string keys;
  while (LocalKeyPressed(Console())) keys += static_cast<char>(LocalReadKey(Console()));
  // F1, F10 and Alt-D each take two reads, a 0 and then a scan code, so with 'a' there are 7
  // bytes. The explicit length keeps the embedded zeros.
  EXPECT_EQ(keys, std::string("a\0\x3b\0\x44\0\x20", 7));
  EXPECT_FALSE(LocalKeyBuffered(Console()));
  EXPECT_EQ(LocalKeyDescriptor(Console()), -1);
}

}  // namespace
