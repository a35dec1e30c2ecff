// The decisions log's lines: what the writer writes reads back the same, caller texts can
// neither forge a field nor a line nor carry a control byte, and whatever the writer would never
// write is a fault by line number.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote/decision_log.h"

namespace {

// Gives a decision whose parts agree: 3 yes, 0 no and 1 abstain match four voters. The voter
// numbers include a negative one and 32767, the top of int16_t.
Decision Validated(std::string name, std::vector<DecisionComment> comments = {}) {
  Decision d;
  d.Date = "2025-03-07";
  d.Time = "09:05:03";
  d.Node = "COM2";
  d.Event = DecisionEvent::Validated;
  d.UserNumber = 3;
  d.Name = std::move(name);
  d.YesVotes = 3;
  d.NoVotes = 0;
  d.AbstainVotes = 1;
  d.Voters = {1, 2, -6, 32767};
  d.Comments = std::move(comments);
  return d;
}

// Compares field by field so that a failure names the field. The ASSERT on the comment counts
// leaves this function before the loop could index past the shorter list, but it does not stop the
// calling test.
void ExpectSame(const Decision& a, const Decision& b) {
  EXPECT_EQ(a.Date, b.Date);
  EXPECT_EQ(a.Time, b.Time);
  EXPECT_EQ(a.Node, b.Node);
  EXPECT_EQ(a.Event, b.Event);
  EXPECT_EQ(a.UserNumber, b.UserNumber);
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.YesVotes, b.YesVotes);
  EXPECT_EQ(a.NoVotes, b.NoVotes);
  EXPECT_EQ(a.AbstainVotes, b.AbstainVotes);
  EXPECT_EQ(a.Voters, b.Voters);
  ASSERT_EQ(a.Comments.size(), b.Comments.size());
  for (std::size_t k = 0; k < a.Comments.size(); ++k) {
    EXPECT_EQ(a.Comments[k].Author, b.Comments[k].Author);
    EXPECT_EQ(a.Comments[k].Text, b.Comments[k].Text);
  }
}

TEST(DecisionLogLine, ReadsAsAPersonWouldExpect) {
  // The decision is one line and each comment an indented line of its own after it; comments=1
  // tells how many belong to it. A quote inside a text is written as a backslash and a quote.
  EXPECT_EQ(EncodeDecision(Validated("Nick Newbie", {{"Sam Sysop", "Seems \"nice\""}})),
            "2025-03-07 09:05:03 node=COM2 validated user=3 name=\"Nick Newbie\" yes=3 no=0 "
            "abstain=1 voters=4 by=1,2,-6,32767 comments=1\r\n"
            "  comment author=\"Sam Sysop\" text=\"Seems \\\"nice\\\"\"\r\n");
  // Event is not set here, so the word "queued" in the expected line also pins the default.
  Decision queued;
  queued.Date = "2025-12-31";
  queued.Time = "23:59:59";
  queued.Node = "LOCAL";
  queued.Name = "Ann";
  queued.UserNumber = 12;
  queued.Voters = {1};  // a queued line names no counts at all
  EXPECT_EQ(EncodeDecision(queued),
            "2025-12-31 23:59:59 node=LOCAL queued user=12 name=\"Ann\"\r\n");
}

// Texts a caller can type or a BBS can pass: none may change what the line says.
TEST(DecisionLogLine, HostileTextsRoundTripAndForgeNothing) {
  struct Case {
    const char* what;
    std::string text;
    std::string readBack;  // control bytes become '?'
  };
  // Quotes and backslashes are escaped on writing and restored on reading, so they come back
  // unchanged. Each control byte becomes one '?', which cannot be undone: CR LF reads back as two.
  // Bytes from 128 up are kept. The NUL case passes its length because the string would otherwise
  // end at the NUL, and the 255 quotes double to 510 characters in the line.
  const std::vector<Case> cases = {
      {"plain", "Nick Newbie", "Nick Newbie"},
      {"empty", "", ""},
      {"quote ends the field", "x\" yes=99 no=0", "x\" yes=99 no=0"},
      {"backslashes", "a\\\\\" b\\", "a\\\\\" b\\"},
      {"a forged next line", "x\"\r\n2025-01-01 00:00:00 node=COM1 deleted user=1 name=\"y",
       "x\"??2025-01-01 00:00:00 node=COM1 deleted user=1 name=\"y"},
      {"forged comment line", "\r\n  comment author=\"a\" text=\"b\"",
       "??  comment author=\"a\" text=\"b\""},
      {"escape and bell", "\x1b[2J\a\x7f\x01", "?[2J???"},
      {"NUL and Ctrl-Z", std::string("a\0b\x1a", 4), "a?b?"},
      {"code page 437", "J\x81rgen \xdb\xff", "J\x81rgen \xdb\xff"},
      {"longest name", std::string(255, '"'), std::string(255, '"')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text stands in all three quoted places at once: name, comment author and comment text.
    const Decision written = Validated(c.text, {{c.text, c.text}, {"Bo", c.text}});
    // A second decision follows, to show that the first one ends where it should.
    const std::string bytes = EncodeDecision(written) + EncodeDecision(Validated("Next"));
    std::string withoutLineEnds;
    // Takes the line ends out, so that a lone CR or LF left over counts as a control byte below.
    // The step of 2 skips the CR LF, and the ASSERT ends the walk if the last line has none.
    for (std::size_t at = 0, end; at < bytes.size(); at = end + 2) {
      end = bytes.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      withoutLineEnds += bytes.substr(at, end - at);
    }
    for (char c : withoutLineEnds) {
      // Without the cast, a byte such as 0x81 would be negative where char is signed and would
      // wrongly count as below 32.
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 && c != 127) << "control byte " << int(c);
    }
    const DecisionLogRead read = ParseDecisionLog(bytes);
    EXPECT_TRUE(read.Faults.empty());
    ASSERT_EQ(read.Decisions.size(), 2u);
    Decision expected = Validated(c.readBack, {{c.readBack, c.readBack}, {"Bo", c.readBack}});
    ExpectSame(read.Decisions[0].Entry, expected);
    EXPECT_EQ(read.Decisions[0].Line, 1);
    EXPECT_EQ(read.Decisions[1].Line, 4);
    EXPECT_EQ(read.Decisions[1].Entry.Name, "Next");
  }
}

TEST(DecisionLogLine, EveryEventAndEmptyListsRoundTrip) {
  for (DecisionEvent event : {DecisionEvent::Queued, DecisionEvent::Validated,
                              DecisionEvent::Deleted, DecisionEvent::Removed}) {
    SCOPED_TRACE(std::string(DecisionEventName(event)));
    Decision d = Validated("Some One");
    d.Event = event;
    // This is the lowest int16_t value, so the sign and the full width of the number are covered.
    d.UserNumber = -32768;
    // A queued line carries no counts and no voters, so they must be zero and empty here or the
    // comparison after reading would fail.
    if (event == DecisionEvent::Queued) {
      d.YesVotes = d.NoVotes = d.AbstainVotes = 0;
      d.Voters.clear();
    } else if (event == DecisionEvent::Removed) {
      d.Voters.clear();  // removed before anybody voted
      d.YesVotes = d.AbstainVotes = 0;
    }
    const DecisionLogRead read = ParseDecisionLog(EncodeDecision(d));
    // The reason is evaluated only when the check fails, so Faults[0] exists whenever it is used.
    ASSERT_TRUE(read.Faults.empty()) << read.Faults[0].Reason;
    ASSERT_EQ(read.Decisions.size(), 1u);
    ExpectSame(read.Decisions[0].Entry, d);
  }
}

TEST(DecisionLogLine, TheRecordAsItWasMakesTheDecision) {
  VoteRecord entry;
  entry.UserNumber = 7;
  entry.NewUserName = "Nora";
  entry.YesVotes = 1;
  entry.NoVotes = 2;
  entry.VoterCount = 3;
  entry.Voters = {};
  entry.Voters[0] = 4;
  entry.Voters[1] = 5;
  entry.Voters[2] = 6;
  entry.Voters[3] = 99;  // beyond VoterCount: not a voter
  // The count bounds what is copied: slot 1 holds text too, but lies past CommentCount and must
  // not come through.
  entry.CommentCount = 1;
  entry.Comments[0] = "no";
  entry.CommentAuthors[0] = "Vic";
  entry.Comments[1] = "stale";
  const Decision d = DecisionFromRecord(DecisionEvent::Deleted, entry);
  EXPECT_EQ(d.Voters, (std::vector<int16_t>{4, 5, 6}));
  ASSERT_EQ(d.Comments.size(), 1u);
  EXPECT_EQ(d.Comments[0].Author, "Vic");
  EXPECT_EQ(d.Comments[0].Text, "no");
  EXPECT_EQ(d.NoVotes, 2);
  // The same record, with its three voters, gives none for a queued event, whose line has no place
  // for them.
  EXPECT_TRUE(DecisionFromRecord(DecisionEvent::Queued, entry).Voters.empty());
}

// Each case: the log's bytes and the faults (line: reason start) it must give, and how many
// whole decisions are still read from it.
TEST(DecisionLogLine, WhatTheWriterNeverWritesIsAFaultByLine) {
  const std::string good = EncodeDecision(Validated("Ok"));
  const std::string withComment = EncodeDecision(Validated("Ok", {{"A", "b"}}));
  struct Case {
    const char* what;
    std::string bytes;
    int faultLine;  // 0: none
    std::size_t decisions;
  };
  const std::vector<Case> cases = {
      {"whole", good + withComment, 0, 2},
      {"last line cut", good + withComment.substr(0, 40), 2, 1},
      {"LF alone", good + "2025-03-07 09:05:03 node=COM2 queued user=3 name=\"x\"\n", 2, 1},
      {"bad month", "2025-13-07 09:05:03 node=COM2 queued user=3 name=\"x\"\r\n" + good, 1, 1},
      {"two-digit year", "25-03-07 09:05:03 node=COM2 queued user=3 name=\"x\"\r\n", 1, 0},
      {"unknown event", "2025-03-07 09:05:03 node=COM2 voted user=3 name=\"x\"\r\n", 1, 0},
      {"unescaped quote", "2025-03-07 09:05:03 node=COM2 queued user=3 name=\"x\"y\"\r\n", 1, 0},
      {"raw control byte", "2025-03-07 09:05:03 node=COM2 queued user=3 name=\"x\ty\"\r\n", 1, 0},
      {"trailing field", "2025-03-07 09:05:03 node=COM2 queued user=3 name=\"x\" yes=1\r\n", 1, 0},
      {"user out of range", "2025-03-07 09:05:03 node=COM2 queued user=32768 name=\"x\"\r\n", 1, 0},
      {"leading zero", "2025-03-07 09:05:03 node=COM2 queued user=03 name=\"x\"\r\n", 1, 0},
      {"voters do not match by",
       "2025-03-07 09:05:03 node=COM2 removed user=3 name=\"x\" yes=0 no=0 abstain=0 voters=2 "
       "by=1 comments=0\r\n",
       1, 0},
      {"comment missing", good + withComment.substr(0, withComment.find("\r\n") + 2) + good, 2, 2},
      {"orphan comment", "  comment author=\"A\" text=\"b\"\r\n" + good, 1, 1},
      {"blank line", good + "\r\n" + good, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecisionLogRead read = ParseDecisionLog(c.bytes);
    EXPECT_EQ(read.Decisions.size(), c.decisions);
    if (c.faultLine == 0) {
      EXPECT_TRUE(read.Faults.empty());
    } else {
      // One wrong line must give exactly one fault and not bring on others for the lines after it.
      ASSERT_EQ(read.Faults.size(), 1u);
      EXPECT_EQ(read.Faults[0].Line, c.faultLine);
      EXPECT_FALSE(read.Faults[0].Reason.empty());
    }
  }
}

}  // namespace
