/*
 * Expands a stored prompt line from the run's current record and ballot count, sends the text,
 * then carries out the line ends and pauses its codes asked for. A pause shows a prompt line of
 * its own, so it goes through the same expansion.
 */
#include "vote/dialogue.h"

#include <cstdint>

#include "door/comm/input.h"
#include "door/comm/output.h"
#include "vote/prompts.h"
#include "vote/vote_run.h"

namespace {

constexpr uint8_t kSayBack = 0;
constexpr uint8_t kSayFore = 7;
constexpr uint8_t kSayBlink = 0;
constexpr int kChoiceLength = 5;

ExpandedText ExpandPrompt(const VoteRun& run, int n) {
  return ExpandMacros(PromptLine(run.Prompts, n), run.CurrentRecord, run.Ballot.Count);
}

}  // namespace

void SayLine(std::string_view text) { SendLine(kSayBack, kSayFore, kSayBlink, text); }

void SayText(std::string_view text) { SendText(kSayBack, kSayFore, kSayBlink, text); }

void FinishLine(const VoteRun& run, const ExpandedText& expanded) {
  // Line ends come before pauses, so the pause prompt starts below the text when a line asks for
  // both.
  for (uint16_t i = 0; i < expanded.LineEnds; ++i) NewLine();
  for (uint16_t i = 0; i < expanded.Pauses; ++i) PressAnyKey(run);
}

void PressAnyKey(const VoteRun& run) {
  const std::string& prompt = PromptLine(run.Prompts, kPausePromptLine);
  // Only the text is used here: passing the expansion to FinishLine would recurse without end if
  // the pause line held a PS code.
  SayText(ExpandPrompt(run, kPausePromptLine).Text);
  GetKey();
  // The stored line's length, codes included, is what gets erased.
  for (std::size_t i = 0; i < prompt.size(); ++i) EraseBack(' ');
}

bool AskYes(std::string_view expandedPrompt) {
  return AskYesNo(expandedPrompt, kSayFore) == "Y";
}

std::string ReadChoice() {
  std::string choice;
  GetLine(choice, "", 0, kChoiceLength);
  return choice;
}

void ShowPromptLine(const VoteRun& run, int n) {
  const ExpandedText expanded = ExpandPrompt(run, n);
  SayLine(expanded.Text);
  FinishLine(run, expanded);
}

void ShowPromptText(const VoteRun& run, int n) {
  const ExpandedText expanded = ExpandPrompt(run, n);
  SayText(expanded.Text);
  FinishLine(run, expanded);
}

// CR and PS codes in a question are removed from its text but not carried out.
bool AskPrompt(const VoteRun& run, int n) { return AskYes(ExpandPrompt(run, n).Text); }
