#include "vote/prompts.h"

PromptStrings Prompts;
uint16_t CrCount = 0;
uint16_t PsCount = 0;

bool LoadPromptStrings() { return false; }
const std::string& PromptLine(int n) { return Prompts.Lines[n].str(); }
std::string ReplaceCodes(std::string_view text, char, const CodeReplacer&) { return std::string(text); }
std::string ExpandMacros(std::string_view text) { return std::string(text); }
void PipeColours(std::string&) {}
std::string ExpandListLine(std::string_view templ, int, std::string_view) { return std::string(templ); }
std::string ExpandCommentLine(std::string_view templ, std::string_view, std::string_view) { return std::string(templ); }
std::string ExpandCardLine(std::string_view line) { return std::string(line); }
void SayLine(std::string_view) {}
void SayText(std::string_view) {}
void FinishLine() {}
void PressAnyKey() {}
bool AskYes(std::string_view) { return false; }
std::string ReadChoice() { return {}; }
void ShowPromptLine(int) {}
void ShowPromptText(int) {}
bool AskPrompt(int) { return false; }
