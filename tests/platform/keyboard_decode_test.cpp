// Decoding the sysop's key bytes: sequences of F1 to F10 and Alt-D become extended keys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/console/local_keyboard.h"

namespace {

std::string Ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::string Decode(std::string bytes, bool complete, std::string* left = nullptr) {
  std::deque<uint8_t> keys;
  DecodeKeys(bytes, complete, XtermKeySequences(), keys);
  if (left != nullptr) *left = bytes;
  return std::string(keys.begin(), keys.end());
}

struct DecodeCase {
  std::string bytes;
  std::string keys;
};

TEST(KeyboardDecode, Table) {
  const std::vector<DecodeCase> cases = {
      {"abc\r", "abc\r"},
      {"\x1bOP", Ext(0x3B)},
      {"\x1bOQ", Ext(0x3C)},
      {"\x1bOR", Ext(0x3D)},
      {"\x1bOS", Ext(0x3E)},
      {"\x1b[15~", Ext(0x3F)},
      {"\x1b[17~", Ext(0x40)},
      {"\x1b[18~", Ext(0x41)},
      {"\x1b[19~", Ext(0x42)},
      {"\x1b[20~", Ext(0x43)},
      {"\x1b[21~", Ext(0x44)},
      {"\x1b" "d", Ext(0x20)},
      {"x\x1bOPy", "x" + Ext(0x3B) + "y"},
      {"\x1b", "\x1b"},                      // a lone ESC is a key
      {"\x1b\x1b" "d", "\x1b" + Ext(0x20)},  // ESC then Alt-D
      {"\x1b[16~", "\x1b[16~"},              // not a key of ours: each byte a key
      {"\x1bx", "\x1bx"},
      {std::string("\0\xff", 2), std::string("\0\xff", 2)},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.bytes, true), c.keys) << c.bytes;
}

TEST(KeyboardDecode, UnfinishedSequenceWaitsForMore) {
  std::string left;
  EXPECT_EQ(Decode("a\x1b[1", false, &left), "a");
  EXPECT_EQ(left, "\x1b[1");
  EXPECT_EQ(Decode("a\x1b[1", true, &left), "a\x1b[1");
  EXPECT_EQ(left, "");
}

TEST(KeyboardDecode, TerminalsOwnSequencesAreAdded) {
  LocalKeyboard kb;
  KeyboardAddSequence(kb, "\x1b[[A", 0x3B);
  KeyboardScript(kb, "\x1b[[A");
  EXPECT_EQ(KeyboardReadKey(kb), 0);
  EXPECT_EQ(KeyboardReadKey(kb), 0x3B);
  EXPECT_FALSE(KeyboardKeyReady(kb));
}

TEST(KeyboardDecode, PipeKeysThenEndOfFileMeansNoMoreKeys) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  LocalKeyboard kb;
  KeyboardAttach(kb, fds[0]);
  EXPECT_FALSE(KeyboardKeyReady(kb));
  EXPECT_EQ(KeyboardDescriptor(kb), fds[0]);
  ASSERT_EQ(write(fds[1], "y\x1bOS", 4), 4);
  close(fds[1]);
  EXPECT_TRUE(KeyboardKeyReady(kb));
  EXPECT_EQ(KeyboardReadKey(kb), 'y');
  EXPECT_EQ(KeyboardReadKey(kb), 0);
  EXPECT_EQ(KeyboardReadKey(kb), 0x3E);
  EXPECT_FALSE(KeyboardKeyReady(kb));
  EXPECT_EQ(KeyboardDescriptor(kb), -1);
  close(fds[0]);
}

TEST(KeyboardDecode, SequenceSplitAcrossReadsIsJoined) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  LocalKeyboard kb;
  KeyboardAttach(kb, fds[0]);
  ASSERT_EQ(write(fds[1], "\x1b[2", 3), 3);
  // The rest arrives within the terminal's burst; here it is already there when asked for.
  ASSERT_EQ(write(fds[1], "1~", 2), 2);
  EXPECT_EQ(KeyboardReadKey(kb), 0);
  EXPECT_EQ(KeyboardReadKey(kb), 0x44);
  ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
  EXPECT_EQ(KeyboardReadKey(kb), 0x1B);  // nothing follows: a plain ESC
  close(fds[1]);
  close(fds[0]);
}

}  // namespace
