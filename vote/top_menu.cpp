#include "vote/top_menu.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "door/comm/input.h"
#include "door/comm/output.h"
#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"
#include "vote/answers.h"
#include "vote/ballot.h"
#include "vote/dialogue.h"
#include "vote/maintenance.h"
#include "vote/pending_vote.h"
#include "vote/prompt_codes.h"
#include "vote/prompts.h"
#include "vote/queue_snapshot.h"
#include "vote/screens.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"
#include "vote/vote_run.h"

namespace {

constexpr std::string_view kEntryClosed = "That new user's vote has already closed.";
constexpr std::string_view kAlreadyVoted = "You have already voted on that new user.";
constexpr std::string_view kVotersFull = "That new user has all the votes it can hold.";
constexpr std::string_view kNotRecorded = " Your vote was not recorded.";
constexpr std::string_view kCommentDropped =
    "That new user has all the comments it can hold; your comment was not kept.";

enum class MenuAction { Quit, Continue };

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
void ShowComments(const VoteRun& run) {
  const VoteRecord& entry = run.CurrentRecord;
  for (int i = 0; i < entry.CommentCount; ++i) {
    SayLine(ExpandCommentLine(PromptLine(run.Prompts, kCommentEntryLine),
                              ShowableText(entry.CommentAuthors[i].str()),
                              ShowableText(entry.Comments[i].str())));
  }
}

char ReadVoteKey() {
  for (;;) {
    const char key = UpperText(std::string(1, static_cast<char>(GetKey())))[0];
    if (key == 'Y' || key == 'N' || key == 'A') return key;
  }
}

// The dialogue's copy of the entry: the fresh one with the cast as it stands so far, so that
// the prompt codes show it.
void CopyWithVote(VoteRun& run, const VoteRecord& fresh, const VoteCast& cast) {
  run.CurrentRecord = fresh;
  ApplyVote(run.CurrentRecord, cast);
}

// Confirms the key; its line speaks of the voters before the caller, who joins them after it.
void ConfirmVote(VoteRun& run, const VoteRecord& fresh, const VoteCast& cast) {
  run.CurrentRecord = fresh;
  CountVoteKey(run.CurrentRecord, cast.Key);
  NewLine();
  ShowPromptLine(run, cast.Key == 'Y'   ? kYesVoteLine
                      : cast.Key == 'N' ? kNoVoteLine
                                        : kAbstainVoteLine);
  CopyWithVote(run, fresh, cast);
  NewLine();
}

// Asks for a comment when the entry has room for one; fills the cast with it. The comment
// counts in the copy from the caller's yes on, while it is typed.
void AskForComment(VoteRun& run, const VoteRecord& fresh, VoteCast& cast) {
  if (!run.Config.AllowComments || fresh.CommentCount >= kMaxComments) return;
  if (!AskPrompt(run, kCommentQuestionLine)) return;
  cast.WithComment = true;
  cast.Author = ProperCase(Session.UserName);
  CopyWithVote(run, fresh, cast);
  NewLine();
  ShowPromptLine(run, kCommentHeadingLine);
  ShowPromptText(run, kCommentInputLine);
  std::string comment;
  GetLine(comment, "", 0, static_cast<int>(kCommentLength));
  cast.Comment = CutText(comment, kCommentLength);
}

void ReportVoteResult(const VoteRun& run, const VoteResult& result) {
  if (const auto refusal = RefusalFor(result.Outcome)) {
    SayLine(std::string(*refusal) + std::string(kNotRecorded));
    return;
  }
  if (result.CommentDropped) SayLine(kCommentDropped);
  // A deleted user is not validated as well, even when both thresholds were met.
  if (result.Deleted) {
    ShowPromptLine(run, kDeletedLine);
  } else if (result.Validated) {
    ShowPromptLine(run, kValidatedLine);
  }
}

MenuAction ActOnChoice(VoteRun& run, const std::string& choice) {
  if (choice == "Q" || choice == "q") {
    CloseQueueFile(run.Queue);
    return MenuAction::Quit;
  }
  if (choice == "?") {
    ShowScreen(kCommandMenuScreen);
    PressAnyKey(run);
  } else if (choice == "|") {
    ShowScreen(kInfoScreen);
    PressAnyKey(run);
  } else if (choice == "*") {
    if (run.CallerLevel >= run.Config.SysopLevel) QueueMaintenance(run);
  } else {
    const int32_t n = ParseNumber(choice);
    if (n >= 1 && n <= run.Ballot.Count) CastVote(run, static_cast<int>(n));
  }
  return MenuAction::Continue;
}

void ShowMenuPass(const VoteRun& run) {
  ShowScreen(kTopMenuScreen);
  NewLine();
  for (int k = 1; k <= run.Ballot.Count; ++k) {
    SayLine(ExpandListLine(PromptLine(run.Prompts, kBallotEntryLine), k,
                           ShowableText(run.Ballot.Entries[k - 1].Name.str())));
  }
  NewLine();
  ShowPromptText(run, kChoiceLine);
}

}  // namespace

void RefreshBallot(VoteRun& run) {
  // Only the fields the ballot shows are read, and the pass stops when the ballot is full.
  BallotList ballot;
  const std::optional<VoteRecord> last =
      ListQueue([&](int32_t record, std::span<const uint8_t> bytes) {
        return AddToBallot(ballot, record, bytes, run.CallerNumber);
      });
  if (last) run.CurrentRecord = *last;
  run.Ballot = ballot;
}

void CastVote(VoteRun& run, int n) {
  const BallotEntry& entry = run.Ballot.Entries[n - 1];
  // The dialogue's copy of the entry, found by its key wherever it now stands.
  const std::optional<QueuedEntry> queued = ReadQueueEntry(entry.UserNumber, entry.Record);
  if (queued && queued->DecisionBegun) {
    // Decided by a node that stopped half-way: finished now, and closed to votes.
    FinishBegunDecision(run.Queue, entry.UserNumber, run.Config, run.Bbs);
  }
  if (!queued || queued->DecisionBegun) {
    SayLine(kEntryClosed);
    return;
  }
  const VoteRecord* const fresh = &queued->Entry;
  run.CurrentRecord = *fresh;
  if (HasVoted(*fresh, run.CallerNumber)) {
    SayLine(kAlreadyVoted);
    return;
  }
  if (fresh->VoterCount >= kMaxVoters) {
    SayLine(kVotersFull);
    return;
  }

  ShowVoteCard(run);
  NewLine();
  if (run.Config.AllowAnswers && AskPrompt(run, kAnswersQuestionLine)) {
    ShowAnswers(run, ProperCase(fresh->NewUserName));
  }
  if (run.Config.AllowComments && fresh->CommentCount >= 1 &&
      AskPrompt(run, kCommentsQuestionLine)) {
    ShowComments(run);
  }
  ShowPromptText(run, kVoteKeyLine);
  VoteCast cast;
  cast.UserNumber = fresh->UserNumber;
  cast.Voter = run.CallerNumber;
  cast.Key = ReadVoteKey();
  // From here the caller counts on the vote: a run that ends before its write is through
  // writes it.
  HoldPendingVote(run, cast);
  ConfirmVote(run, *fresh, cast);
  AskForComment(run, *fresh, cast);
  HoldPendingVote(run, cast);  // with the comment, now that it is complete
  const VoteResult result = RecordVote(run.Queue, cast, run.Config, run.Bbs);
  DropPendingVote(run);
  // The prompt codes show the counts as written.
  if (result.Outcome == VoteOutcome::Recorded) run.CurrentRecord = result.Entry;
  ReportVoteResult(run, result);
}

void TopMenu(VoteRun& run) {
  if (!OpenQueueFile(run.Queue)) {
    ShowPromptText(run, kNothingToVoteLine);
    return;
  }
  RefreshBallot(run);
  if (run.Ballot.Count == 0) {
    ShowPromptText(run, kNothingToVoteLine);
    CloseQueueFile(run.Queue);
    return;
  }
  ShowPromptText(run, kMenuHeadingLine);
  for (;;) {
    ShowMenuPass(run);
    if (ActOnChoice(run, ReadChoice()) == MenuAction::Quit) return;
    RefreshBallot(run);
    if (run.Ballot.Count == 0) return;
  }
}
