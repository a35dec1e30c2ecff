#pragma once
// TVOTE.LOG, the decisions log beside the queue: one entry for each new user queued,
// validated, deleted, or removed by the sysop, so that a removed record's whole content
// survives it. An entry is a decision line, then one indented line per comment it held:
//
//   2025-03-07 09:05:03 node=COM1 validated user=3 name="Nick Newbie" yes=3 no=0 abstain=1 voters=4 by=1,2,6,7 comments=1
//     comment author="Sam Sysop" text="Seems \"nice\""
//
// The fields come in this order, one blank apart; a queued line ends after name=. Texts are
// quoted, a quote and a backslash inside written as \" and \\, so no text can end its field
// early or start a line of its own; control bytes (0-31 and 127) are written as '?'. Other
// bytes are the door's code page 437. Every line ends with CR LF. Votes themselves are never
// logged: a decision names its voters, never what each pressed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vote/vote_record.h"

constexpr std::string_view kDecisionLogName = "TVOTE.LOG";

enum class DecisionEvent { Queued, Validated, Deleted, Removed };

// "queued", "validated", "deleted", "removed".
std::string_view DecisionEventName(DecisionEvent event);

struct DecisionComment {
  std::string Author;
  std::string Text;
};

struct Decision {
  std::string Date;  // YYYY-MM-DD
  std::string Time;  // HH:MM:SS
  std::string Node;  // letters and digits: DOOR_NODE's, a node number, COM1 to COM4, or LOCAL
  DecisionEvent Event = DecisionEvent::Queued;
  int16_t UserNumber = 0;
  std::string Name;
  // The rest is not written for a queued user.
  int16_t YesVotes = 0;
  int16_t NoVotes = 0;
  int16_t AbstainVotes = 0;
  std::vector<int16_t> Voters;  // the record's first VoterCount voters
  std::vector<DecisionComment> Comments;
};

// The decision on `entry` as the record holds it; date, time and node are left to the caller.
Decision DecisionFromRecord(DecisionEvent event, const VoteRecord& entry);

// The letters and digits of `text`, at most kNodeNameLength of them: a node name the log holds.
constexpr std::size_t kNodeNameLength = 16;
std::string NodeName(std::string_view text);

// The entry's lines, each ended by CR LF.
std::string EncodeDecision(const Decision& decision);

struct DecisionLogFault {
  int Line = 0;  // from 1
  std::string Reason;
};

struct LoggedDecision {
  int Line = 0;  // of its decision line, from 1
  Decision Entry;
};

struct DecisionLogRead {
  std::vector<LoggedDecision> Decisions;  // the whole entries, in file order
  std::vector<DecisionLogFault> Faults;   // lines that are not what the writer writes
};

// Reads a whole log. A malformed line is a fault and is skipped; an entry whose comment lines
// do not match its count is a fault of its decision line and is left out.
DecisionLogRead ParseDecisionLog(std::string_view bytes);
