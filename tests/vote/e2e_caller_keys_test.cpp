// The caller's cursor and function keys with the real door: pressed at the ballot, at the
// questions and in the middle of a comment, split across writes, they leave nothing behind.

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

using namespace std::literals;

TEST(DoorCallerKeys, CursorAndFunctionKeysLeaveNothingInTheStoredComment) {
  VoteBbs bbs;
  bbs.WriteQueue(
      {EntryWithVotes(kNewbieUser, 0, 0, 0, {}), EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  DoorProcess door(bbs.Door());
  ASSERT_TRUE(Contains(door.ReadUntil("P2", kDoorTimeoutMs), "P2"));
  // The answers of a yes vote with the comment "Great guy" (no answers file: no question
  // follows the first), with the caller's F10, F1, arrows, Home and Delete among them; each
  // write goes out a moment after the last.
  const std::vector<std::string_view> writes = {
      "x"sv,      "\x1b[21~"sv, "1\r"sv, "\x1bOAy"sv, "\x1b"sv,     "OP"sv,     "Y"sv,
      "y"sv,      "Gr\x1b"sv,   "["sv,    "D"sv,       "eat"sv,      "\x1b[1;5C"sv, " g\x1b[H"sv,
      "\x1b[3"sv, "~uy\r"sv,    "\x1b[B"sv, "Q\r"sv};
  for (std::string_view write : writes) {
    door.Send(write);
    usleep(30'000);
  }
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0);
  EXPECT_TRUE(Contains(door.Received(), "P11Great guy\r\n")) << door.Received();
  EXPECT_FALSE(Contains(door.Received(), "[D")) << door.Received();
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].YesVotes, 1);
  ASSERT_EQ(queue[0].CommentCount, 1);
  EXPECT_EQ(queue[0].Comments[0], "Great guy");
}

}  // namespace
