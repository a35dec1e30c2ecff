#include "tools/tvotecfg/png_render.h"

#include <ansilove.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/tvotecfg/host_files.h"

namespace {

constexpr int kColumns = 80;

}  // namespace

bool RenderAnsiPng(std::string_view ansi, const std::string& pngPath, std::string& error) {
  // libansilove reads its input from a file.
  char inputPath[] = "/tmp/tvotecfg-preview-XXXXXX";
  const int fd = mkstemp(inputPath);
  if (fd < 0 || close(fd) != 0 || !WriteWholeFile(inputPath, ansi)) {
    error = "cannot write a temporary file in /tmp";
    return false;
  }
  ansilove_ctx ctx{};
  ansilove_options options{};
  bool ok = ansilove_init(&ctx, &options) == 0;
  options.columns = kColumns;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  ok = ok && ansilove_loadfile(&ctx, inputPath) == 0 && ansilove_ansi(&ctx, &options) == 0;
  if (!ok) {
    error = std::string("libansilove: ") + ansilove_error(&ctx);
  } else {
    errno = 0;
    ok = ansilove_savefile(&ctx, pngPath.c_str()) == 0;
    // The library's own text does not name the file; the system's reason is the better half.
    if (!ok) {
      error = "cannot write " + pngPath + ": " +
              (errno != 0 ? std::string(std::strerror(errno)) : std::string(ansilove_error(&ctx)));
    }
  }
  ansilove_clean(&ctx);
  unlink(inputPath);
  return ok;
}
