#include "vote/top_menu.h"

#include <optional>
#include <string>
#include <vector>

#include "door/comm/input.h"
#include "door/comm/output.h"
#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "platform/dos_file.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"
#include "vote/answers.h"
#include "vote/maintenance.h"
#include "vote/pending_vote.h"
#include "vote/prompts.h"
#include "vote/queue_snapshot.h"
#include "vote/run_state.h"
#include "vote/session_driver.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"

std::array<BallotEntry, kBallotSize> Ballot;

namespace {

constexpr int kNothingToVoteLine = 3;
constexpr int kMenuHeadingLine = 4;
constexpr int kChoiceLine = 5;
constexpr int kAnswersQuestionLine = 6;
constexpr int kCommentsQuestionLine = 7;
constexpr int kVoteKeyLine = 8;
constexpr int kCommentQuestionLine = 9;
constexpr int kCommentHeadingLine = 10;
constexpr int kCommentInputLine = 11;
constexpr int kBallotEntryLine = 14;
constexpr int kYesVoteLine = 15;
constexpr int kNoVoteLine = 16;
constexpr int kAbstainVoteLine = 17;
constexpr int kCommentEntryLine = 18;
constexpr int kValidatedLine = 19;
constexpr int kDeletedLine = 20;

constexpr std::string_view kCardFileName = "NUV3.ANS";

constexpr std::string_view kEntryClosed = "That new user's vote has already closed.";
constexpr std::string_view kAlreadyVoted = "You have already voted on that new user.";
constexpr std::string_view kVotersFull = "That new user has all the votes it can hold.";
constexpr std::string_view kNotRecorded = " Your vote was not recorded.";
constexpr std::string_view kCommentDropped =
    "That new user has all the comments it can hold; your comment was not kept.";

enum class MenuAction { Quit, Continue };

// An entry the caller can still vote on: not voted yet, and room left for the vote.
bool OpenToCaller(const VoteRecord& record) {
  return !HasVoted(record, CallerNumber) && record.VoterCount < kMaxVoters;
}

// The dialogue's copy of the entry, found by its key wherever it now stands.
std::optional<VoteRecord> FreshEntry(int16_t userNumber) {
  for (const VoteRecord& record : ReadQueueSnapshot()) {
    if (record.UserNumber == userNumber) return record;
  }
  return std::nullopt;
}

// Why the entry cannot take the caller's vote, or nothing when it can.
std::optional<std::string_view> RefusalFor(VoteOutcome outcome) {
  switch (outcome) {
    case VoteOutcome::Recorded: return std::nullopt;
    case VoteOutcome::EntryGone: return kEntryClosed;
    case VoteOutcome::AlreadyVoted: return kAlreadyVoted;
    case VoteOutcome::VotersFull: return kVotersFull;
  }
  return kEntryClosed;
}

// Names and comments are other callers' text: their control bytes are shown, never sent.
void ShowComments() {
  for (int i = 0; i < CurrentRecord.CommentCount; ++i) {
    SayLine(ExpandCommentLine(PromptLine(kCommentEntryLine),
                              ShowableText(CurrentRecord.CommentAuthors[i].str()),
                              ShowableText(CurrentRecord.Comments[i].str())));
  }
}

char ReadVoteKey() {
  for (;;) {
    const char key = UpperText(std::string(1, static_cast<char>(GetKey())))[0];
    if (key == 'Y' || key == 'N' || key == 'A') return key;
  }
}

// Counts the vote in the dialogue's copy, so the prompt codes show it, and confirms it.
void CountVoteInCopy(char key) {
  int16_t& count = key == 'Y' ? CurrentRecord.YesVotes
                   : key == 'N' ? CurrentRecord.NoVotes
                                : CurrentRecord.AbstainVotes;
  ++count;
  NewLine();
  ShowPromptLine(key == 'Y' ? kYesVoteLine : key == 'N' ? kNoVoteLine : kAbstainVoteLine);
  CurrentRecord.Voters[CurrentRecord.VoterCount] = CallerNumber;
  ++CurrentRecord.VoterCount;
  NewLine();
}

// Asks for a comment when the entry has room for one; fills the cast with it.
void AskForComment(VoteCast& cast) {
  if (!Config.AllowComments || CurrentRecord.CommentCount >= kMaxComments) return;
  if (!AskPrompt(kCommentQuestionLine)) return;
  const int slot = CurrentRecord.CommentCount++;
  NewLine();
  ShowPromptLine(kCommentHeadingLine);
  ShowPromptText(kCommentInputLine);
  std::string comment;
  GetLine(comment, "", 0, static_cast<int>(kCommentLength));
  cast.WithComment = true;
  cast.Comment = CutText(comment, kCommentLength);
  cast.Author = ProperCase(Session.UserName);
  CurrentRecord.Comments[slot] = cast.Comment;
  CurrentRecord.CommentAuthors[slot] = cast.Author;
}

void ReportVoteResult(const VoteResult& result) {
  if (const auto refusal = RefusalFor(result.Outcome)) {
    SayLine(std::string(*refusal) + std::string(kNotRecorded));
    return;
  }
  if (result.CommentDropped) SayLine(kCommentDropped);
  // A deleted user is not validated as well, even when both thresholds were met.
  if (result.Deleted) {
    ShowPromptLine(kDeletedLine);
  } else if (result.Validated) {
    ShowPromptLine(kValidatedLine);
  }
}

MenuAction ActOnChoice(const std::string& choice) {
  if (choice == "Q" || choice == "q") {
    CloseQueueFile();
    return MenuAction::Quit;
  }
  if (choice == "?") {
    ShowScreen("NUVMENU.ANS");
    PressAnyKey();
  } else if (choice == "|") {
    ShowScreen("NUVINFO.ANS");
    PressAnyKey();
  } else if (choice == "*") {
    if (CallerLevel >= Config.SysopLevel) QueueMaintenance();
  } else {
    const int32_t n = ParseNumber(choice);
    if (n >= 1 && n <= BallotCount) CastVote(static_cast<int>(n));
  }
  return MenuAction::Continue;
}

void ShowMenuPass() {
  ShowScreen("TOPMENU.ANS");
  NewLine();
  for (int k = 1; k <= BallotCount; ++k) {
    SayLine(ExpandListLine(PromptLine(kBallotEntryLine), k,
                           ShowableText(Ballot[k - 1].Name.str())));
  }
  NewLine();
  ShowPromptText(kChoiceLine);
}

}  // namespace

void BuildBallot() {
  BallotCount = 0;
  const std::vector<VoteRecord> queue = ReadQueueSnapshot();
  for (std::size_t i = 0; i < queue.size() && BallotCount < kBallotSize; ++i) {
    if (!OpenToCaller(queue[i])) continue;
    Ballot[BallotCount] = {static_cast<int16_t>(i), queue[i].UserNumber, queue[i].NewUserName};
    ++BallotCount;
  }
}

void ShowVoteCard() {
  if (!FileExists(kCardFileName)) {
    SayLine("NUV3.ANS Missing, Please inform SysOp");
    return;
  }
  TextFile card;
  const int error = OpenTextFile(card, kCardFileName, LineRule::ScreenLineEnd);
  if (error != kDosOk) FatalFileError(kCardFileName, error);
  std::string line;
  while (ReadTextLine(card, line)) SayLine(ExpandCardLine(line));
  CloseTextFile(card);
}

void CastVote(int n) {
  const BallotEntry& entry = Ballot[n - 1];
  const std::optional<VoteRecord> fresh = FreshEntry(entry.UserNumber);
  if (!fresh) {
    SayLine(kEntryClosed);
    return;
  }
  CurrentRecord = *fresh;
  if (HasVoted(CurrentRecord, CallerNumber)) {
    SayLine(kAlreadyVoted);
    return;
  }
  if (CurrentRecord.VoterCount >= kMaxVoters) {
    SayLine(kVotersFull);
    return;
  }

  ShowVoteCard();
  NewLine();
  if (Config.AllowAnswers && AskPrompt(kAnswersQuestionLine)) {
    ShowAnswers(ProperCase(CurrentRecord.NewUserName));
  }
  if (Config.AllowComments && CurrentRecord.CommentCount >= 1 &&
      AskPrompt(kCommentsQuestionLine)) {
    ShowComments();
  }
  ShowPromptText(kVoteKeyLine);
  VoteCast cast;
  cast.UserNumber = CurrentRecord.UserNumber;
  cast.Voter = CallerNumber;
  cast.Key = ReadVoteKey();
  // From here the caller counts on the vote: a run that ends before it is written writes it.
  HoldPendingVote(cast);
  CountVoteInCopy(cast.Key);
  AskForComment(cast);

  DropPendingVote();
  ReportVoteResult(RecordVote(cast));
}

void TopMenu() {
  if (!OpenQueueFile()) {
    ShowPromptText(kNothingToVoteLine);
    return;
  }
  BuildBallot();
  if (BallotCount == 0) {
    ShowPromptText(kNothingToVoteLine);
    CloseQueueFile();
    return;
  }
  ShowPromptText(kMenuHeadingLine);
  for (;;) {
    ShowMenuPass();
    if (ActOnChoice(ReadChoice()) == MenuAction::Quit) return;
    BuildBallot();
    if (BallotCount == 0) return;
  }
}
