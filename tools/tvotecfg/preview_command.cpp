// preview: a door file as a caller sees it, on the terminal or as a PNG picture.

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "platform/line/cp437_utf8.h"
#include "platform/files/dos_file.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/png_render.h"
#include "tools/tvotecfg/screen_preview.h"

namespace {

constexpr char kHelp[] =
    "Usage: tvotecfg preview FILE [--png OUT] [--charset cp437|utf-8]\n"
    "Shows a screen file as a caller sees it, its codes filled in for a sample caller\n"
    "(Vera Voter of Springfield, 60 minutes left) by the door's own display code:\n"
    "NUV3.ANS as the vote card of a sample new user, TSTRING.TXT as its 21 prompt\n"
    "lines, any other file (TOPMENU.ANS, VOTEWEL1.ANS, ...) as the door shows screens.\n"
    "The ANSI text goes to standard output, as UTF-8 on a terminal and as code page\n"
    "437 otherwise, unless --charset says which. Waits in the file (Ctrl-W) are kept.\n"
    "  --png OUT   draw the screen into the PNG picture OUT instead (libansilove)\n";

enum class Charset { Cp437, Utf8 };

struct PreviewOptions {
  std::string file;
  std::string png;
  // Evaluated for each new PreviewOptions: UTF-8 when standard output is a terminal, code page 437
  // when it is a pipe or a file. A --charset word overrides it.
  Charset charset = isatty(STDOUT_FILENO) ? Charset::Utf8 : Charset::Cp437;
};

// Returns kExitOk with the options filled in, or what UsageError returned at the first word that
// does not fit. A repeated option simply overwrites the earlier value.
int ParseOptions(Words args, PreviewOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool takesValue = word == "--png" || word == "--charset";
    // Checked before either option reads args[++i], so the step past the option word cannot leave
    // the list.
    if (takesValue && i + 1 == args.size()) return UsageError("preview", word + " needs a value");
    if (word == "--png") {
      options.png = args[++i];
    } else if (word == "--charset") {
      const std::string& value = args[++i];
      if (value == "cp437") options.charset = Charset::Cp437;
      else if (value == "utf-8" || value == "utf8") options.charset = Charset::Utf8;
      else return UsageError("preview", "--charset takes cp437 or utf-8");
    } else if (word.starts_with("-")) {
      // Any other word with a leading dash counts as an option, so a file named -X.ANS has to be
      // given as ./-X.ANS.
      return UsageError("preview", "unknown option '" + word + "'");
    } else if (!options.file.empty()) {
      return UsageError("preview", "only one file may be given");
    } else {
      options.file = word;
    }
  }
  if (options.file.empty()) return UsageError("preview", "which file? (for example TOPMENU.ANS)");
  return kExitOk;
}

int RunPreview(const CommandArgs& parsed) {
  PreviewOptions options;
  if (const int usage = ParseOptions(parsed.words, options); usage != kExitOk) return usage;
  // The door finds its files in the current directory.
  const std::filesystem::path path(options.file);
  // Made absolute before EnterDirectory changes the current directory; a relative OUT would
  // otherwise land beside the screen file instead of where the command was started.
  const std::string png = options.png.empty() ? "" : std::filesystem::absolute(options.png).string();
  if (path.has_parent_path() && !EnterDirectory("preview", path.parent_path().string())) {
    return kExitFailure;
  }
  // The directory part has been entered by now, so from here on only the bare name is right.
  // Messages still show the file as it was typed.
  const std::string name = path.filename().string();
  if (!FileExists(name)) return Failure("preview", "there is no " + options.file);

  std::string rendered;
  // The sink runs once for each piece of output. For a picture the pieces are gathered, since the
  // renderer wants the whole screen at once; for the terminal each is flushed at once, so it
  // appears before the next one. Converting piece by piece is sound because a code page 437
  // character is a single byte and cannot be split.
  PreviewDoorFile(name, [&](std::string_view bytes) {
    if (!png.empty()) {
      rendered += bytes;
    } else if (options.charset == Charset::Utf8) {
      std::string utf8;
      AppendCp437AsUtf8(bytes, utf8);
      std::cout << utf8 << std::flush;
    } else {
      std::cout << bytes << std::flush;
    }
  });
  if (png.empty()) return kExitOk;
  std::string error;
  if (!RenderAnsiPng(rendered, png, error)) return Failure("preview", error);
  std::cout << "wrote " << png << "\n";
  return kExitOk;
}

}  // namespace

const Command kPreviewCommand{"preview", "show a screen file as a caller sees it", kHelp, false, RunPreview};
