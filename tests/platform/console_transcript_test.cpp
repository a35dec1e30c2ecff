// Standard output not a terminal: the local console is a byte-for-byte transcript, and local
// keys come from standard input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "support/door_process.h"

namespace {

class ConsoleTranscriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("tvote-transcript");
    WriteFileBytes(dir_ + "/DORINFO1.DEF",
                   "THE COOL BBS\r\nJANE\r\nDOE\r\nCOM0\r\n300 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\n"
                   "NEW YORK, NY\r\n1\r\n100\r\n45\r\n");
    options_.program = std::string(TEST_PROGRAM_DIR) + "/kit_probe";
    options_.directory = dir_;
    options_.line = CallerLine::None;
  }
  void TearDown() override { RemoveTree(dir_); }

  std::string dir_;
  DoorProcessOptions options_;
};

TEST_F(ConsoleTranscriptTest, LocalSessionWritesTextAndColoursToStdout) {
  DoorProcess door(options_);
  door.SendLocalKeys("hello\r\x1bOP\x1bOQquit\r");
  EXPECT_EQ(door.Wait(10000), 0);
  std::string out = door.StdoutText();
  EXPECT_NE(out.find("\x1b[0;1;33;40mSay something: "), std::string::npos) << out;
  EXPECT_NE(out.find("You said: hello\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Bye\r\n"), std::string::npos) << out;
  // The status line lives in the cells only.
  EXPECT_EQ(out.find("John Smith"), std::string::npos) << out;
}

TEST_F(ConsoleTranscriptTest, EndOfLocalKeysIsNoError) {
  DoorProcess door(options_);
  door.SendLocalKeys("hi\r");
  door.CloseLocalKeys();
  // Waiting for keys that never come; the transcript has left before the wait.
  for (int i = 0; i < 200 && door.StdoutText().find("You said: hi") == std::string::npos; ++i) {
    usleep(20000);
  }
  door.Signal(SIGTERM);  // the BBS ends the session: a carrier loss, with the transcript kept
  EXPECT_EQ(door.Wait(10000), 1);
  EXPECT_NE(door.StdoutText().find("You said: hi"), std::string::npos) << door.StdoutText();
}

TEST_F(ConsoleTranscriptTest, MessageBeforeTheLineIsKnownStillShows) {
  std::remove((dir_ + "/DORINFO1.DEF").c_str());
  DoorProcess door(options_);
  EXPECT_EQ(door.Wait(10000), 4);
  EXPECT_FALSE(door.StdoutText().empty());
}

TEST_F(ConsoleTranscriptTest, CallerOnStdioGetsNoLocalCopy) {
  WriteFileBytes(dir_ + "/DORINFO1.DEF",
                 "THE COOL BBS\r\nJANE\r\nDOE\r\nCOM1\r\n9600 BAUD,N,8,1\r\n0\r\nJOHN\r\n"
                 "SMITH\r\nNEW YORK, NY\r\n1\r\n100\r\n45\r\n");
  options_.line = CallerLine::Stdio;
  DoorProcess door(options_);
  door.ReadUntil("Say something: ", 5000);
  door.Send("hi\r");
  std::string got = door.ReadUntil("You said: hi\r\n", 5000);
  door.Send("quit\r");
  EXPECT_EQ(door.Wait(10000), 0);
  got = door.Received();
  std::size_t first = got.find("You said: hi");
  ASSERT_NE(first, std::string::npos) << got;
  EXPECT_EQ(got.find("You said: hi", first + 1), std::string::npos) << got;
}

}  // namespace
