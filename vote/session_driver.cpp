/*
 * Runs one caller's visit to the voting door, from loading the settings to the halt. RunVoteDoor
 * fills the VoteRun in stages that build on each other: configuration and prompts, the caller's
 * place in the user base, then the security level. A new user is queued or shown the votes so far,
 * while anyone else gets the top menu; queue maintenance, when the parameter asks for it, comes
 * between the two. A stage that cannot go on halts the run itself, so the later ones need not
 * check it.
 */
#include "vote/session_driver.h"

#include <optional>
#include <string>

#include "door/comm/exit_path.h"
#include "door/comm/fossil.h"
#include "door/comm/output.h"
#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "door/session/start_up.h"
#include "platform/files/dos_file.h"
#include "platform/run/halt.h"
#include "platform/console/local_console.h"
#include "util/text_helpers.h"
#include "vote/bbs_files.h"
#include "vote/dialogue.h"
#include "vote/maintenance.h"
#include "vote/pending_vote.h"
#include "vote/prompts.h"
#include "vote/screens.h"
#include "vote/top_menu.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"
#include "vote/vote_run.h"

namespace {

constexpr std::string_view kMaintenanceParameter = "*";

// Ends the run as every orderly end does: the halt with code 0, during which the end-of-run
// clean-up runs once.
[[noreturn]] void EndRun() { Halt(0); }

// Messages for the sysop alone, before or instead of a caller's dialogue.
void LocalMessage(std::string_view text) {
  LocalWrite(Parts().Console, std::string(text) + "\r\n");
}

void LoadConfiguration(VoteRun& run) {
  int error = kDosOk;
  const std::optional<VoteConfig> config = LoadVoteConfig(&error);
  if (!config) {
    LocalMessage("Error: TVOTE.DAT not found.");
    ReportSetupFileError(kConfigFileName, error);
    EndRun();
  }
  run.Config = *config;
  // A profile letter outside A to Z would index past the BBS's profile table.
  if (!ProfileLetterValid(run.Config)) {
    LocalMessage("Error: TVOTE.DAT profile letter must be A to Z.");
    EndRun();
  }
  const std::optional<PromptStrings> prompts = LoadPromptStrings(&error);
  if (!prompts) {
    LocalMessage("String Data file not Found");
    ReportSetupFileError(kPromptFileName, error);
    EndRun();
  }
  run.Prompts = *prompts;
}

void OpenCallerLine() {
  GetDorinfo();
  if (!FossilPresent()) {
    LocalMessage("\aWARNING!  Fossil not detected!");
    Halt(0);
  }
}

// Finds the caller in the user base; one who is not there sees prompt line 1 and the run ends.
void LocateCallerOrEnd(VoteRun& run) {
  // The look-up needs run.Config and the message below needs run.Prompts, so LoadConfiguration
  // must have run before this.
  const std::optional<LocatedCaller> caller = LocateCaller(run.Config, Session.UserName.str());
  if (!caller) {
    ShowPromptLine(run, kNotFoundLine);
    ReportTermination(static_cast<uint8_t>(TerminationReason::Normal));
    EndRun();
  }
  run.Bbs = caller->Bbs;
  run.CallerNumber = caller->CallerNumber;
}

void ShowVoteStatistics(const VoteRun& run) {
  ShowPromptLine(run, kStatisticsHeadingLine);
  NewLine();
  SayLine("Yes Votes to Valiadate :" + NumberText(run.Config.YesVotesNeeded) +
          "       Yes Votes you Have :" + NumberText(run.CurrentRecord.YesVotes));
  SayLine("No Votes to Delete     :" + NumberText(run.Config.NoVotesNeeded) +
          "       No Votes You Have  :" + NumberText(run.CurrentRecord.NoVotes));
  NewLine();
  PressAnyKey(run);
}

void NewUserRoad(VoteRun& run) {
  const QueueEntry queued =
      FindOrAddQueueEntry(run.Queue, run.CallerNumber, Session.UserName.str());
  // Set before the branch because ShowVoteStatistics takes the caller's vote counts from
  // CurrentRecord.
  run.CurrentRecord = queued.Entry;
  if (queued.NewlyQueued) {
    ShowScreen(kAddedScreen);
  } else {
    ShowVoteStatistics(run);
  }
}

void MaintenanceStep(VoteRun& run) {
  // The file is opened before the level is looked at, so a failed open halts the run for a caller
  // below SysopLevel too.
  if (!OpenQueueFile(run.Queue)) {
    SayLine("Tavik Vote data file not found");
    Halt(0);
  }
  if (run.CallerLevel >= run.Config.SysopLevel) QueueMaintenance(run);
}

}  // namespace

void RunVoteDoor(VoteRun& run, std::string_view firstParameter) {
  // Set first, so that the hook is in place for the early ends below as well. It holds `run` by
  // reference, so `run` must outlive the halt.
  Session.ExitHook = [&run] { RecordPendingVote(run); };
  LoadConfiguration(run);
  SetColour(0, 7, 0);
  OpenCallerLine();
  SetColour(0, 7, 0);
  LocateCallerOrEnd(run);
  ShowPromptLine(run, kStartUpLine);
  ShowWelcome();
  PressAnyKey(run);
  run.CallerLevel = Session.Security;

  // The limit itself counts as new: with NewUserLevel 10, a caller at 10 takes the new user's road
  // and one at 11 votes.
  const bool newUser = run.CallerLevel <= run.Config.NewUserLevel;
  if (newUser) NewUserRoad(run);
  // The whole parameter must match. After maintenance control returns here, so a voter still
  // reaches the menu.
  if (firstParameter == kMaintenanceParameter) MaintenanceStep(run);
  if (!newUser) {
    ShowPromptText(run, kVoterGreetingLine);
    TopMenu(run);
  }
  EndRun();
}
