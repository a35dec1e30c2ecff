#include "vote/answers.h"

#include <string>

#include "door/comm/output.h"
#include "door/session/kit_parts.h"
#include "platform/files/dos_file.h"
#include "platform/console/local_console.h"
#include "vote/dialogue.h"
#include "vote/prompt_codes.h"
#include "vote/vote_run.h"

namespace {

constexpr std::string_view kBlockMark = "User:";
constexpr std::size_t kNameColumn = 6;  // the name starts at character 7
constexpr char kPauseByte = '\xFF';

// A "User:" line whose text from character 7 on begins with `name` (case counts).
bool StartsBlockOf(std::string_view line, std::string_view name) {
  if (!line.starts_with(kBlockMark)) return false;
  std::string_view rest = line.size() > kNameColumn ? line.substr(kNameColumn) : "";
  return rest.substr(0, name.size()) == name;
}

void ReportMissingFile(const BbsSettings& bbs, const std::string& fileName) {
  SayLine("Error: Questionare file not found");
  LocalWrite(Parts().Console, bbs.AnswerPath.str() + "\r\n");
  NewLine();
  NewLine();
  SayLine(fileName);
}

}  // namespace

void ShowAnswers(const VoteRun& run, std::string_view name) {
  const std::string fileName = run.Bbs.AnswerPath.str() + std::string(kAnswerFileName);
  TextFile file;
  if (OpenTextFile(file, fileName) != kDosOk) {
    ReportMissingFile(run.Bbs, fileName);
    return;
  }
  std::string line;
  while (ReadTextLine(file, line)) {
    if (!StartsBlockOf(line, name)) continue;
    // The line that ends a block is consumed: the scan goes on after it.
    while (ReadTextLine(file, line)) {
      PipeColours(line);
      if (line.find(kPauseByte) != std::string::npos) PressAnyKey(run);
      if (line.find(kBlockMark) != std::string::npos) break;
      SayLine(line);
    }
  }
  CloseTextFile(file);
}
