// Text that one caller gave and another sees: control bytes typed into a comment never join
// it, and control bytes already in the queue or the drop file reach a screen as '?'. Bar colour
// codes in a comment still colour.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

// The erase covers three characters, two of prompt and one of answer, so this fits only
// two-character prompts such as P6; a longer one would need more erases.
std::string Answered(std::string_view prompt, char answer) {
  return std::string(prompt) + answer + "\b \b\b \b\b \b";
}

TEST(DoorCallerText, ControlBytesTypedIntoACommentAreNeitherEchoedNorStored) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  // No answers, abstain, a comment with BEL, LF, VT and FF between its letters.
  const DoorRunResult run = RunDoorWithKeys(bbs, "x1\rnAya\ab\nc\vd\fe |14f\r");
  EXPECT_EQ(run.exitCode, 0);
  // BEL, LF, VT and FF are gone from the echo, and LF does not end the comment as CR does. The bar
  // code is echoed and stored as typed; it turns into colour only when the comment is shown.
  EXPECT_TRUE(Contains(run.caller, "\r\nP11abcde |14f\r\n")) << run.caller;
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  ASSERT_EQ(queue[0].CommentCount, 1);
  EXPECT_EQ(queue[0].Comments[0], "abcde |14f");
}

TEST(DoorCallerText, QueueTextWithControlBytesIsShownWithQuestionMarks) {
  VoteBbs bbs;
  // One no vote, the sysop's, is already there, so the caller's own makes two and decides: hence
  // "P16 no 2" and the deletion below.
  VoteRecord nick = EntryWithVotes(kNewbieUser, 0, 1, 0, {kSysopUser});
  nick.NewUserName = std::string_view("Ni\ack\fNewbie");
  nick.CommentCount = 1;
  nick.CommentAuthors[0] = std::string_view("Sa\x1b[2Jm");
  nick.Comments[0] = std::string_view("|12red\nforged\v line\x7f");
  bbs.WriteQueue({nick, EntryWithVotes(kQueuedUser, 0, 0, 0, {})});

  // No answers, the comments, the deciding no vote, no comment, quit.
  const DoorRunResult run = RunDoorWithKeys(bbs, "x1\rnyNnQ\r");
  EXPECT_EQ(run.exitCode, 0);
  // The bar code in the comment becomes a colour sequence while the control bytes beside it become
  // '?', and the |14 on the card stays as text. After the deletion the remaining entry moves up to
  // number 1.
  EXPECT_EQ(run.caller, std::string(kGreeting) +
                            "P13P4TOPMENU\r\n\r\n1) Ni?ck?Newbie\r\n2) Quinn Queued\r\n\r\nP51\r\n" +
                            "Card Ni?ck?Newbie\r\nY0 N1 A0 M1 C1|14\r\n\r\n" +
                            Answered("P6", 'N') + Answered("P7", 'Y') +
                            "Sa?[2Jm said \x1b[1;31;40mred?forged? line?\r\n" +
                            "P8\r\nP16 no 2\r\n\r\n" + Answered("P9", 'N') +
                            "P20 deleting Ni?ck?Newbie\r\n" +
                            "TOPMENU\r\n\r\n1) Quinn Queued\r\n\r\nP5Q\r\n");
}

TEST(DoorCallerText, MaintenanceListsNamesWithQuestionMarks) {
  VoteBbs bbs;
  VoteRecord nick = EntryWithVotes(kNewbieUser, 0, 0, 0, {});
  nick.NewUserName = std::string_view("Nick\r\n[2] Forged");
  bbs.WriteQueue({nick});
  bbs.WriteCaller(kSysopUser, kSysopLevel);
  const DoorRunResult run = RunDoorWithKeys(bbs, "xQ\rQ\r", {"*"});
  EXPECT_EQ(run.exitCode, 0);
  // If the CR LF in the name went out as it is, the list would seem to hold a second entry.
  EXPECT_TRUE(Contains(run.caller, "[1] Nick??[2] Forged\r\n\r\nRemove Which")) << run.caller;
}

// The caller's name as the drop file gives it, and as USERS.DAT holds it.
constexpr char kFirstName[] = "Nick\a";
// The J is upper case here, but the door stores and shows it as j; the control bytes are what
// stays as given.
constexpr char kLastName[] = "Ne\x1b[2Jw";

struct DropNameCase {
  const char* name;
  bool queuedBefore;
  const char* shown;
};

// PrintToStringParamName builds the test names from this output, so each name may hold only
// letters, digits and underscores.
void PrintTo(const DropNameCase& c, std::ostream* os) { *os << c.name; }

class DoorDropFileName : public ::testing::TestWithParam<DropNameCase> {};

TEST_P(DoorDropFileName, IsShownWithQuestionMarksAndStoredAsGiven) {
  const DropNameCase& c = GetParam();
  VoteBbs bbs;
  std::vector<std::string> names = VoteUserNames();
  names[kNewbieUser] = std::string(kFirstName) + " " + kLastName;
  bbs.WriteUsers("DATA", names);
  // The literal is split after \x06 because A is a hex digit and would be read as part of the
  // escape. Code A behind Ctrl-F brings the full name, and W behind Ctrl-K the first name.
  bbs.WriteFile("ADDEDNUV.ANS", "Added \x06" "A, \x0b" "W\r");
  DorinfoFields fields;
  fields.Port = "COM1";
  fields.Graphics = 0;
  fields.FirstName = kFirstName;
  fields.LastName = kLastName;
  fields.Security = kNewUserLevel;
  bbs.WriteDorinfo(fields);
  std::vector<VoteRecord> queue;
  // With an empty queue the door adds the caller and shows ADDEDNUV.ANS; a caller already queued
  // gets prompt 12 instead.
  if (c.queuedBefore) {
    VoteRecord own = EntryWithVotes(kNewbieUser, 0, 0, 0, {});
    own.NewUserName = std::string_view("Nick\a Ne\x1b[2jw");
    queue.push_back(own);
  }
  bbs.WriteQueue(queue);

  const DoorRunResult run = RunDoorWithKeys(bbs, "xx");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Contains(run.caller, c.shown)) << run.caller;
  const std::vector<VoteRecord> after = bbs.ReadQueue();
  // One entry is right in both cases: the one just added, or the old one without a duplicate.
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].NewUserName, "Nick\a Ne\x1b[2jw");
}

INSTANTIATE_TEST_SUITE_P(
    Door, DoorDropFileName,
    ::testing::Values(DropNameCase{"ScreenFileCodeOfANewlyQueuedUser", false,
                                   "Added Nick? Ne?[2jw, Nick?\r\n"},
                      DropNameCase{"PromptCodeOfAUserQueuedBefore", true,
                                   "P12 Nick? Ne?[2jw\r\n"}),
    ::testing::PrintToStringParamName());

}  // namespace
