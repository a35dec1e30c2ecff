// A local console off the terminal, its transcript handed to a sink: cells, transcript, modes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/console/local_console.h"

namespace {

class LocalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  void TearDown() override {
    UseLocalConsole(nullptr);
    console_.reset();
  }
  // A new console in use, with these sysop keys.
  void Restart(std::string_view keys = {}) {
    UseLocalConsole(nullptr);
    transcript_.clear();
    console_ = std::make_unique<LocalConsole>([this](std::string_view b) { transcript_ += b; }, keys);
    UseLocalConsole(console_.get());
  }
  std::string transcript_;

 private:
  std::unique_ptr<LocalConsole> console_;
};

TEST_F(LocalConsoleTest, WritesReachCellsAndTranscriptUntilDecided) {
  EXPECT_EQ(CurrentLocalConsoleMode(), LocalConsoleMode::Undecided);
  LocalWrite("\x1b[0;1;37;40mHello\r\n");
  EXPECT_EQ(transcript_, "\x1b[0;1;37;40mHello\r\n");
  EXPECT_EQ(CellAt(TheLocalScreen(), 1, 1).ch, 'H');
  EXPECT_EQ(CellAt(TheLocalScreen(), 1, 1).attr, 0x0F);
  EXPECT_EQ(LocalWhereY(), 2);
}

TEST_F(LocalConsoleTest, CursorOperationsChangeOnlyTheCells) {
  LocalWrite("abcdef");
  LocalGotoXY(3, 1);
  LocalSetTextAttr(0x1E);
  LocalClrEol();
  EXPECT_EQ(transcript_, "abcdef");
  EXPECT_EQ(CellAt(TheLocalScreen(), 2, 1).ch, 'b');
  EXPECT_EQ(CellAt(TheLocalScreen(), 3, 1).ch, ' ');
  EXPECT_EQ(CellAt(TheLocalScreen(), 80, 1).attr, 0x1E);
  EXPECT_EQ(LocalWhereX(), 3);
  LocalClrScr();
  EXPECT_EQ(CellAt(TheLocalScreen(), 1, 1).ch, ' ');
  EXPECT_EQ(LocalWhereX(), 1);
  EXPECT_EQ(LocalWhereY(), 1);
}

TEST_F(LocalConsoleTest, GotoIsKeptOnTheScreen) {
  LocalGotoXY(0, 99);
  EXPECT_EQ(LocalWhereX(), 1);
  EXPECT_EQ(LocalWhereY(), 25);
  LocalGotoXY(81, -3);
  EXPECT_EQ(LocalWhereX(), 80);
  EXPECT_EQ(LocalWhereY(), 1);
}

TEST_F(LocalConsoleTest, LocalLineKeepsTranscriptAfterDecision) {
  LocalWrite("before ");
  DecideLocalConsole(false);
  EXPECT_EQ(CurrentLocalConsoleMode(), LocalConsoleMode::Transcript);
  LocalWrite("after");
  EXPECT_EQ(transcript_, "before after");
}

TEST_F(LocalConsoleTest, CallerOnStdioStopsTheTranscriptButNotTheCells) {
  LocalWrite("a");
  DecideLocalConsole(true);
  EXPECT_EQ(CurrentLocalConsoleMode(), LocalConsoleMode::Off);
  LocalWrite("b");
  EXPECT_EQ(transcript_, "a");
  EXPECT_EQ(CellAt(TheLocalScreen(), 2, 1).ch, 'b');
}

TEST_F(LocalConsoleTest, FirstDecisionHolds) {
  DecideLocalConsole(true);
  DecideLocalConsole(false);
  EXPECT_EQ(CurrentLocalConsoleMode(), LocalConsoleMode::Off);
}

TEST_F(LocalConsoleTest, ANewConsoleStartsBlankAndUndecided) {
  LocalWrite("x");
  DecideLocalConsole(true);
  Restart();
  EXPECT_EQ(transcript_, "");
  EXPECT_EQ(CellAt(TheLocalScreen(), 1, 1).ch, ' ');
  EXPECT_EQ(CurrentLocalConsoleMode(), LocalConsoleMode::Undecided);
}

TEST_F(LocalConsoleTest, ScriptedKeysDecodeFunctionKeys) {
  Restart("a\x1bOP\x1b[21~\x1b" "d");
  std::string keys;
  while (LocalKeyPressed()) keys += static_cast<char>(LocalReadKey());
  EXPECT_EQ(keys, std::string("a\0\x3b\0\x44\0\x20", 7));
  EXPECT_FALSE(LocalKeyBuffered());
  EXPECT_EQ(LocalKeyDescriptor(), -1);
}

}  // namespace
