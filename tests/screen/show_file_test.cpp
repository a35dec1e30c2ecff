// Screen files: every embedded code, line ends, the status line and the missing-file message.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/screen/show_file.h"
#include "door/screen/status_line.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "platform/console/local_console.h"
#include "screen/screen_rows.h"
#include "support/kit_test.h"

namespace {

const std::string kEsc = "\x1b";

class ShowFileTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    char pattern[] = "/tmp/tvote-showfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    StartRemoteSession(1);
    Fossil().SetHangUpWhenKeysRunOut(false);
    Session.UserName = "JOHN SMITH";
    Session.FirstName = "JOHN";
    Session.Location = "NEW YORK, NY";
    Session.BaudText = "300 BAUD,N,8,1";
    Session.TimeLeft = 45;
  }

  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(dir_);
    KitTest::TearDown();
  }

  static void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }

  // Shows a file with this content; returns what the caller received.
  std::string Show(const std::string& content) {
    WriteFile("SCREEN.ANS", content);
    ClearOutput();
    EXPECT_EQ(RunKit([] { ShowFile("screen.ans"); }), 0);
    return CallerBytes();
  }

  static std::string Row(int row) { return ScreenRowText(row); }

 private:
  std::filesystem::path dir_;
  std::filesystem::path oldCwd_;
};

struct CodeCase {
  std::string line;  // the file's content
  std::string sent;  // what the caller gets
};

TEST_F(ShowFileTest, CodesTable) {
  const std::vector<CodeCase> cases = {
      {"\x06" "A\r\n", "John Smith\r\n"},
      {"\x06" "B\r\n", "New York, Ny\r\n"},
      {"\x06" "C\r\n", "Hidden\r\n"},
      {"\x06" "W\r\n", "John\r\n"},
      {"\x06" "X\r\n", "YES\r\n"},
      {"\x06" "D\r\n", "N/A\r\n"},
      {"Hi \x06" "A!\r\n", "Hi John Smith!\r\n"},
      {"x\x06\r\n", "xN/A\r\n"},  // a code as the last character reads nothing past the line
      {"\x0bL\x0bN\x0bP\r\n", "000\r\n"},
      {"\x0bO\r\n", "45\r\n"},
      {"\x0bR\r\n", "300\r\n"},
      {"\x0bW\r\n", "JOHN\r\n"},
      {"\x0bX\r\n", "YES\r\n"},
      {"\x0bZ\r\n", "N/A\r\n"},
      {"a\x0b\r\n", "aN/A\r\n"},
      {"\x0b]497\r\n", "***MESSAGE*** from\r\n"},
      {"\x0b]496 5\r\n", "on node 5\r\n"},
      {"\x0b]258\r\n", "Press (RETURN) to continue:\r\n"},
      {"\x0b]123z\r\n", "123z\r\n"},  // an unknown number shows its digits once
      {"\x0b]12\r\n", "12\r\n"},
      {"\x0b[1Ehi\r\n", kEsc + "[0;1;33;44mhi\r\n"},
      {"\x0b[9F\r\n", kEsc + "[1;5;37;44m\r\n"},
      {"\x0b[87x\r\n", kEsc + "[0;5;37;40mx\r\n"},
      {"\x0b[1\r\n", "\r\n"},  // cut short: the colour stays
      {"\x02\x03\x04\x05x\r\n", "x\r\n"},
      {kEsc + "[0mA\r\n", kEsc + "[0mA\r\n"},
      {kEsc + "[2\r\n", kEsc + "[2\r\n"},
      {"\x07ring\r\n", "\x07ring\r\n"},
      {"a\nb\r\nc\r", "a\nb\r\nc\r\n"},  // an LF is part of the line unless it follows a CR
      {"a\r\r\nb\r\n", "a\r\n\r\nb\r\n"},  // an empty line shows CR LF
      {"last line", "last line\r\n"},
      {"ab\x1a" "cd\r\nef\r\n", "ab\r\n"},
      {"", ""},
  };
  for (const CodeCase& c : cases) {
    Session.CurBack = 0;
    Session.CurFore = 15;
    Session.CurBlink = 0;
    EXPECT_EQ(Show(c.line), c.sent) << "file: " << c.line;
  }
}

TEST_F(ShowFileTest, ColourCodeSetsTheCurrentColour) {
  Show("\x0b[9F\r\n");
  EXPECT_EQ(Session.CurBack, 1);
  EXPECT_EQ(Session.CurFore, 15);
  EXPECT_EQ(Session.CurBlink, 1);
  Show("\x0b[1E\r\n");
  EXPECT_EQ(Session.CurBlink, 0);
  EXPECT_EQ(Session.CurFore, 14);
  // A character that is no colour digit keeps that half.
  EXPECT_EQ(Show("\x0b[x2\r\n"), kEsc + "[0;0;32;44m\r\n");
  EXPECT_EQ(Session.CurBack, 1);
  EXPECT_EQ(Show("\x0b[4e\r\n"), kEsc + "[0;0;32;41m\r\n");
}

TEST_F(ShowFileTest, ColourCodeSendsNothingToPlainCaller) {
  Session.AnsiGraphics = 0;
  EXPECT_EQ(Show("\x0b[1E\r\n"), "\r\n");
  EXPECT_EQ(Session.CurFore, 14);
}

TEST_F(ShowFileTest, NegativeTimeLeftKeepsItsSign) {
  Session.TimeLeft = -3;
  EXPECT_EQ(Show("\x0bO\r\n"), "-3\r\n");
}

TEST_F(ShowFileTest, ClockCodes) {
  std::string sent = Show("\x0bI \x0bJ\r\n");
  ASSERT_EQ(sent.size(), 8u + 1 + 8 + 2);
  EXPECT_EQ(sent.substr(9, 8), DateText());
  EXPECT_EQ(sent[2], ':');
  EXPECT_EQ(sent[5], ':');
}

TEST_F(ShowFileTest, ClearCodesClearTheScreen) {
  Session.AnsiGraphics = 0;
  EXPECT_EQ(Show("\x0c" "A\r\n"), "\fA\r\n");
  EXPECT_EQ(Show(kEsc + "[2jB\r\n"), "\fB\r\n");
  EXPECT_EQ(Show(kEsc + "[2J\r\n"), "\f\r\n");
  EXPECT_EQ(Row(1).substr(0, 2), "  ");
}

TEST_F(ShowFileTest, OutputTextIsCutToEightyCharacters) {
  Session.Location = std::string(79, 'X');
  EXPECT_EQ(Show("\x06" "B\r\n"), "X" + std::string(78, 'x') + "\r");
  Session.Location = std::string(100, 'X');
  EXPECT_EQ(Show("\x06" "B\r\nnext\r\n"), "X" + std::string(79, 'x') + "next\r\n");
}

TEST_F(ShowFileTest, LongLineShowsItsFirst255Characters) {
  std::string line(300, 'a');
  line[254] = 'E';
  EXPECT_EQ(Show(line + "\r\nz\r\n"), std::string(254, 'a') + "E\r\nz\r\n");
}

TEST_F(ShowFileTest, CtrlAWaitsForEnter) {
  Fossil().QueueCallerKeys("xy\r");
  EXPECT_EQ(Show("a\x01" "b\r\n"), "ab\r\n");
  EXPECT_FALSE(Fossil().InputBuffered());
}

TEST_F(ShowFileTest, CtrlWWaitsTwoSeconds) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Show("a\x17" "b\r\n"), "ab\r\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1990));
}

// Each clock code reads the clock when it comes: a wait between two shows the time moved on.
TEST_F(ShowFileTest, ClockCodesShowTheTimeTheyComeAt) {
  const std::string sent = Show("\x0bI\r\n\x17\x0bI\r\n");
  ASSERT_EQ(sent.size(), 2u * (8 + 2));
  const auto seconds = [&sent](std::size_t at) {
    return std::stoi(sent.substr(at, 2)) * 3600 + std::stoi(sent.substr(at + 3, 2)) * 60 +
           std::stoi(sent.substr(at + 6, 2));
  };
  const int moved = (seconds(10) - seconds(0) + 86400) % 86400;
  EXPECT_GE(moved, 2) << sent;
  EXPECT_LE(moved, 4) << sent;
}

// The time left is what it is when its code comes: a minute that turns at a clear's poll shows
// in the codes after the clear, in the same block or not.
TEST_F(ShowFileTest, TimeLeftAfterAMinuteTurnsAtAClear) {
  for (const char* clear : {"\x0c", "\x1b[2J"}) {
    Session.TimeLeft = 45;
    Session.LastMinute = static_cast<uint16_t>(Session.LastMinute + 1);  // the next poll ticks
    const std::string sent = Show(std::string("\x0bO ") + clear + "\x0bO \x0bO\r\n");
    EXPECT_NE(sent.find("45 "), std::string::npos) << sent;
    EXPECT_NE(sent.find("44 44\r\n"), std::string::npos) << sent;
  }
}

// What comes before a wait has reached the caller and the sysop's screen when the wait begins,
// whatever stood before it: text, codes, colours, a clear.
TEST_F(ShowFileTest, WhatComesBeforeAWaitIsShownWhenItBegins) {
  struct Case {
    std::string screen;
    std::string before;  // what the caller has at the wait
  };
  const Case cases[] = {
      {"one\r\ntwo \x06" "A\x17" "after\r\n", "one\r\ntwo John Smith"},
      {"\x0b[1E\x0bO\x01" "after\r\n", kEsc + "[0;1;33;44m45"},
      {"x" + kEsc + "[2Jy\x06\x17z\r\n", "x" + kEsc + "[0;1;37;40m" + kEsc + "[2Jy"},
  };
  for (const Case& c : cases) {
    std::string callerAtWait;
    std::string localAtWait;
    Fossil().AtNextDrain([&] {
      callerAtWait = CallerBytes();
      localAtWait = LocalBytes();
      // The Enter a Ctrl-A waits for.
      if (c.screen.find('\x01') != std::string::npos) Fossil().QueueCallerKeys("\r");
    });
    Show(c.screen);
    EXPECT_EQ(callerAtWait, c.before) << c.screen;
    EXPECT_EQ(localAtWait, c.before) << c.screen;
  }
}

TEST_F(ShowFileTest, LocalScreenGetsTheSameUnlessSnoopIsOff) {
  EXPECT_EQ(Show("\x06" "A\r\n"), "John Smith\r\n");
  EXPECT_EQ(LocalBytes(), "John Smith\r\n");
  Session.Snoop = false;
  EXPECT_EQ(Show("abc\r\n"), "abc\r\n");
  EXPECT_EQ(LocalBytes(), "");
}

TEST_F(ShowFileTest, LocalModeSendsNothingToTheLine) {
  Session.LocalMode = true;
  EXPECT_EQ(Show("abc\r\n\r\n"), "");
  EXPECT_EQ(LocalBytes(), "abc\r\n\r\n");
}

TEST_F(ShowFileTest, MissingFileMessageInColours) {
  ClearOutput();
  EXPECT_EQ(RunKit([] { ShowFile("nuvinfo.ans"); }), 0);
  EXPECT_EQ(CallerBytes(), kEsc + "[0;0;34;40mShowFile Error: missing file: " + kEsc +
                               "[0;0;35;40mNUVINFO.ANS\r\n");
}

TEST_F(ShowFileTest, StatusLineStaysOnRows24And25) {
  Session.StatusLine = true;
  Session.StatusPage = 1;
  BuildStatusPages();
  std::string content;
  for (int n = 1; n <= 40; ++n) content += "line " + std::to_string(n) + "\r\n";
  Show(content);
  EXPECT_EQ(Row(22).substr(0, 8), "line 40 ");
  EXPECT_EQ(Row(23), std::string(80, ' '));
  EXPECT_EQ(Row(1).substr(0, 8), "line 19 ");
  EXPECT_EQ(Row(24).substr(0, 12), " John Smith ");
  EXPECT_EQ(Row(25).substr(0, 11), " Security: ");
  EXPECT_EQ(CellAt(Screen(), 80, 25).attr, 0x70);
  EXPECT_EQ(LocalWhereY(Console()), 23);
}

}  // namespace
