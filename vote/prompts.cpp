/*
 * Reads the prompt file into numbered lines, and hands them out by number.
 */
#include "vote/prompts.h"

#include "platform/files/dos_file.h"

std::optional<PromptStrings> LoadPromptStrings(int* openError) {
  TextFile file;
  const DosResult error = OpenTextFile(file, kPromptFileName);
  // Set on success too, so the caller's variable never keeps an old value.
  if (openError != nullptr) *openError = error.dosError;
  if (!error.Ok()) return std::nullopt;
  PromptStrings prompts;
  std::string line;
  for (int n = 1; n <= kPromptLineCount; ++n) {
    ReadTextLine(file, line);  // at the end the line reads empty
    prompts.Lines[n] = line;
  }
  CloseTextFile(file);
  return prompts;
}

const std::string& PromptLine(const PromptStrings& prompts, int n) {
  static const std::string kNoLine;
  // The static empty string keeps the returned reference valid for a number out of range.
  if (n < 1 || n > kPromptLineCount) return kNoLine;
  return prompts.Lines[n].str();
}
