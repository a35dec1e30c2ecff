#pragma once
// The small output operations through which the voting door shows its texts and asks the
// caller: grey lines, the run's prompt lines expanded from its CurrentRecord and ballot count,
// the pause, yes/no and the menu choice.

#include <string>
#include <string_view>

#include "vote/prompt_codes.h"
#include "vote/prompt_lines.h"

struct VoteRun;

void SayLine(std::string_view text);  // SendLine in grey on black
void SayText(std::string_view text);  // SendText in grey on black

// The line ends and pauses that `expanded` asked for.
void FinishLine(const VoteRun& run, const ExpandedText& expanded);
// Shows line 2, waits for one key, erases as many characters as line 2 stores.
void PressAnyKey(const VoteRun& run);
bool AskYes(std::string_view expandedPrompt);  // AskYesNo in grey: true for Y
std::string ReadChoice();                      // GetLine, no echo, as typed, at most 5

// The usual ways prompt line n (prompt_lines.h) is shown: expanded, sent, then FinishLine.
void ShowPromptLine(const VoteRun& run, int n);  // with SayLine
void ShowPromptText(const VoteRun& run, int n);  // with SayText
// Expanded prompt line n through AskYes.
bool AskPrompt(const VoteRun& run, int n);
