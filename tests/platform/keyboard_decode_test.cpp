// Decoding the sysop's key bytes: F1 to F10 and Alt-D become extended keys, every other key
// sequence of the terminal is dropped whole, and a lone ESC is the key ESC.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/console/local_keyboard.h"

namespace {

std::string Ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::string Keys(const LocalKeyboard& kb) { return std::string(kb.keys.begin(), kb.keys.end()); }

// The keys of a script: all its bytes at once, and nothing after them.
std::string Decode(const std::string& bytes) {
  LocalKeyboard kb;
  KeyboardScript(kb, bytes);
  return Keys(kb);
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string keys;
};

TEST(KeyboardDecode, SysopKeysAreExtendedKeysAndOtherSequencesAreDropped) {
  const std::vector<DecodeCase> cases = {
      {"plain keys", "abc\r", "abc\r"},
      {"F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", Ext(0x3B) + Ext(0x3C) + Ext(0x3D) + Ext(0x3E)},
      {"F5 to F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       Ext(0x3F) + Ext(0x40) + Ext(0x41) + Ext(0x42) + Ext(0x43) + Ext(0x44)},
      {"Alt-D", "\x1b" "d", Ext(0x20)},
      {"keys around F1", "x\x1bOPy", "x" + Ext(0x3B) + "y"},
      {"cursor keys", "a\x1b[A\x1b[B\x1b[C\x1b[Db", "ab"},
      {"application cursor keys", "\x1bOA\x1bOB\x1bOC\x1bODz", "z"},
      {"Home End PgUp Del Ins", "\x1b[1~\x1b[4~\x1b[5~\x1b[3~\x1b[2~\x1b[6~", ""},
      {"Home and End of xterm", "\x1b[H\x1b[F\x1bOH\x1bOFq", "q"},
      {"F11 F12 and a key no one uses", "\x1b[23~\x1b[24~\x1b[16~k", "k"},
      {"shifted and controlled keys", "\x1b[15;2~\x1b[1;5C\x1bO2P\x1b[3;5~m", "m"},
      {"Linux console F1 not named by the terminal", "\x1b[[A\x1b[[Ee", "e"},
      {"other Alt keys", "\x1bx\x1b" "D\x1b \x1b\x7fn", "n"},
      {"a lone ESC at the end", "\x1b", "\x1b"},
      {"ESC then Alt-D", "\x1b\x1b" "d", "\x1b" + Ext(0x20)},
      {"ESC then Enter", "\x1b\r", "\x1b\r"},
      {"a control byte cuts a sequence off", "\x1b[12\rw", "\rw"},
      {"an unfinished sequence at the end", "r\x1b[1;", "r"},
      {"NUL and 0xFF are keys", std::string("\0\xff", 2), std::string("\0\xff", 2)},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyboardDecode, TerminalsOwnSequencesAreAdded) {
  LocalKeyboard kb;
  KeyboardAddSequence(kb, "\x1b[[A", 0x3B);
  KeyboardScript(kb, "\x1b[[A\x1b[[B");
  EXPECT_EQ(Keys(kb), Ext(0x3B));
}

class KeyboardPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    KeyboardAttach(kb_, fds_[0]);
  }
  void TearDown() override {
    if (fds_[1] >= 0) close(fds_[1]);
    close(fds_[0]);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Every key ready at `nowMs`, each read as the door reads it.
  std::string ReadAll(long long nowMs) {
    std::string keys;
    while (KeyboardKeyReady(kb_, nowMs)) keys += static_cast<char>(KeyboardReadKey(kb_, nowMs));
    return keys;
  }

  int fds_[2] = {-1, -1};
  LocalKeyboard kb_;
};

TEST_F(KeyboardPipeTest, SequencesSplitAcrossReadsAreJoined) {
  Send("\x1b[2");
  EXPECT_EQ(ReadAll(1000), "");
  Send("1~");
  EXPECT_EQ(ReadAll(1100), Ext(0x44));
  Send("\x1bO");
  EXPECT_EQ(ReadAll(2000), "");
  Send("Pa\x1b[");
  EXPECT_EQ(ReadAll(2300), Ext(0x3B) + "a");
  Send("24~b");  // F12: none of its bytes is a key
  EXPECT_EQ(ReadAll(2400), "b");
  Send("\x1b");
  EXPECT_EQ(ReadAll(3000), "");
  Send("d");
  EXPECT_EQ(ReadAll(3050), Ext(0x20));
}

TEST_F(KeyboardPipeTest, LoneEscIsTheEscKeyOnceHalfASecondHasPassed) {
  EXPECT_EQ(KeyboardMsUntilDue(kb_, 1000), -1);
  Send("\x1b");
  EXPECT_EQ(ReadAll(1000), "");
  EXPECT_EQ(KeyboardMsUntilDue(kb_, 1000), 500);
  EXPECT_EQ(KeyboardMsUntilDue(kb_, 1200), 300);
  EXPECT_EQ(ReadAll(1499), "");
  EXPECT_EQ(ReadAll(1500), "\x1b");
  EXPECT_EQ(KeyboardMsUntilDue(kb_, 1500), -1);
  // What comes after the ESC key is keys of its own.
  Send("[A");
  EXPECT_EQ(ReadAll(1600), "[A");
  // An unfinished sequence is dropped after the same time, and what follows is keys.
  Send("\x1b[1;");
  EXPECT_EQ(ReadAll(2000), "");
  EXPECT_EQ(ReadAll(2500), "");
  Send("5C");
  EXPECT_EQ(ReadAll(2600), "5C");
}

TEST_F(KeyboardPipeTest, EndOfFileMeansNoMoreKeysAndAHeldEscIsAKey) {
  EXPECT_FALSE(KeyboardKeyReady(kb_, 0));
  EXPECT_EQ(KeyboardDescriptor(kb_), fds_[0]);
  Send("y\x1bOS\x1b");
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_EQ(ReadAll(0), "y" + Ext(0x3E) + "\x1b");
  EXPECT_FALSE(KeyboardKeyReady(kb_, 0));
  EXPECT_EQ(KeyboardDescriptor(kb_), -1);
  EXPECT_EQ(KeyboardMsUntilDue(kb_, 0), -1);
}

}  // namespace
