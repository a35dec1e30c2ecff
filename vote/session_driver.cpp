#include "vote/session_driver.h"

#include <string>

#include "door/comm/fossil.h"
#include "door/comm/output.h"
#include "door/screen/show_file.h"
#include "door/session/door_session.h"
#include "door/session/start_up.h"
#include "platform/dos_file.h"
#include "platform/halt.h"
#include "platform/local_console.h"
#include "util/text_helpers.h"
#include "vote/bbs_files.h"
#include "vote/maintenance.h"
#include "vote/pending_vote.h"
#include "vote/prompts.h"
#include "vote/run_state.h"
#include "vote/top_menu.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"

namespace {

constexpr int kWelcomeScreenLimit = 40;
constexpr std::string_view kMaintenanceParameter = "*";

constexpr int kStatisticsHeadingLine = 12;
constexpr int kVoterGreetingLine = 13;
constexpr int kStartUpLine = 21;

// Ends the run as every orderly end does: the halt with code 0, during which the end-of-run
// clean-up runs once.
[[noreturn]] void EndRun() { Halt(0); }

// Messages for the sysop alone, before or instead of a caller's dialogue.
void LocalMessage(std::string_view text) {
  LocalWrite(std::string(text) + "\r\n");
}

void LoadConfiguration() {
  int error = kDosOk;
  if (!LoadVoteConfig(&error)) {
    LocalMessage("Error: TVOTE.DAT not found.");
    ReportSetupFileError(kConfigFileName, error);
    EndRun();
  }
  // A profile letter outside A to Z would index past the BBS's profile table.
  if (!ProfileLetterValid(Config)) {
    LocalMessage("Error: TVOTE.DAT profile letter must be A to Z.");
    EndRun();
  }
  if (!LoadPromptStrings(&error)) {
    LocalMessage("String Data file not Found");
    ReportSetupFileError(kPromptFileName, error);
    EndRun();
  }
}

void OpenCallerLine() {
  GetDorinfo();
  if (!FossilPresent()) {
    LocalMessage("\aWARNING!  Fossil not detected!");
    Halt(0);
  }
}

void ShowVoteStatistics() {
  ShowPromptLine(kStatisticsHeadingLine);
  NewLine();
  SayLine("Yes Votes to Valiadate :" + NumberText(Config.YesVotesNeeded) +
          "       Yes Votes you Have :" + NumberText(CurrentRecord.YesVotes));
  SayLine("No Votes to Delete     :" + NumberText(Config.NoVotesNeeded) +
          "       No Votes You Have  :" + NumberText(CurrentRecord.NoVotes));
  NewLine();
  PressAnyKey();
}

void NewUserRoad() {
  FindOrAddQueueEntry();
  if (NewlyQueued) {
    ShowScreen("ADDEDNUV.ANS");
  } else {
    ShowVoteStatistics();
  }
}

void MaintenanceStep() {
  if (!OpenQueueFile()) {
    SayLine("Tavik Vote data file not found");
    Halt(0);
  }
  if (CallerLevel >= Config.SysopLevel) QueueMaintenance();
}

}  // namespace

void ShowScreen(std::string_view fileName) { ShowFile(fileName); }

bool ShowIfPresent(std::string_view fileName) {
  RecordFile probe;
  if (OpenRecordFile(probe, fileName, 1) != kDosOk) return false;
  CloseRecordFile(probe);
  ShowScreen(fileName);
  return true;
}

void ShowWelcome() {
  for (int n = 1; n <= kWelcomeScreenLimit; ++n) {
    if (!ShowIfPresent("VOTEWEL" + NumberText(n) + ".ANS")) return;
  }
}

void RunVoteDoor(std::string_view firstParameter) {
  Session.ExitHook = RecordPendingVote;
  LoadConfiguration();
  SetColour(0, 7, 0);
  OpenCallerLine();
  SetColour(0, 7, 0);
  LocateCaller();
  ShowPromptLine(kStartUpLine);
  ShowWelcome();
  PressAnyKey();
  CallerLevel = Session.Security;

  const bool newUser = CallerLevel <= Config.NewUserLevel;
  if (newUser) NewUserRoad();
  if (firstParameter == kMaintenanceParameter) MaintenanceStep();
  if (!newUser) {
    ShowPromptText(kVoterGreetingLine);
    TopMenu();
  }
  EndRun();
}
