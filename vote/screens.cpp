/*
 * Shows the door's screen files: plain ones go to ShowFile, while the vote card is read line by
 * line so that its codes can be filled in from the current record.
 */
#include "vote/screens.h"

#include "door/screen/show_file.h"
#include "platform/files/dos_file.h"
#include "util/text_helpers.h"
#include "vote/dialogue.h"
#include "vote/vote_run.h"

std::string WelcomeScreenName(int n) { return "VOTEWEL" + NumberText(n) + ".ANS"; }

void ShowScreen(std::string_view fileName) { ShowFile(fileName); }

bool ShowIfPresent(std::string_view fileName) {
  RecordFile probe;
  // Opened only as a probe, and closed before the screen is shown.
  if (OpenRecordFile(probe, fileName, 1) != kDosOk) return false;
  CloseRecordFile(probe);
  ShowScreen(fileName);
  return true;
}

void ShowWelcome() {
  for (int n = 1; n <= kWelcomeScreenLimit; ++n) {
    // With screens 1, 2 and 4 present, only 1 and 2 appear.
    if (!ShowIfPresent(WelcomeScreenName(n))) return;
  }
}

void ShowVoteCard(const VoteRun& run) {
  if (!FileExists(kVoteCardScreen)) {
    SayLine(std::string(kVoteCardScreen) + " Missing, Please inform SysOp");
    return;
  }
  TextFile card;
  const DosResult error = OpenTextFile(card, kVoteCardScreen, LineRule::ScreenLineEnd);
  if (!error.Ok()) FatalFileError(kVoteCardScreen, error);
  std::string line;
  while (ReadTextLine(card, line)) SayLine(ExpandCardLine(line, run.CurrentRecord));
  CloseTextFile(card);
}
