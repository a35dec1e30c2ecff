#include "tools/tvotecfg/png_render.h"

#if __has_include(<ansilove.h>)
#include <ansilove.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "tools/tvotecfg/host_files.h"

namespace {

constexpr char kLibrary[] = "libansilove.so.1";
constexpr int kColumns = 80;

struct AnsiloveApi {
  decltype(&ansilove_init) init = nullptr;
  decltype(&ansilove_loadfile) loadfile = nullptr;
  decltype(&ansilove_ansi) ansi = nullptr;
  decltype(&ansilove_savefile) savefile = nullptr;
  decltype(&ansilove_clean) clean = nullptr;
  decltype(&ansilove_error) errorText = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

bool LoadApi(AnsiloveApi& api, std::string& error) {
  void* library = dlopen(kLibrary, RTLD_NOW);
  if (library == nullptr) {
    error = std::string("--png needs libansilove (Debian package libansilove1): ") + dlerror();
    return false;
  }
  if (Bind(library, "ansilove_init", api.init) && Bind(library, "ansilove_loadfile", api.loadfile) &&
      Bind(library, "ansilove_ansi", api.ansi) && Bind(library, "ansilove_savefile", api.savefile) &&
      Bind(library, "ansilove_clean", api.clean) && Bind(library, "ansilove_error", api.errorText)) {
    return true;
  }
  error = "libansilove lacks a function this tool uses";
  return false;
}

}  // namespace

bool RenderAnsiPng(std::string_view ansi, const std::string& pngPath, std::string& error) {
  AnsiloveApi api;
  if (!LoadApi(api, error)) return false;
  // libansilove reads its input from a file.
  char inputPath[] = "/tmp/tvotecfg-preview-XXXXXX";
  const int fd = mkstemp(inputPath);
  if (fd < 0 || close(fd) != 0 || !WriteWholeFile(inputPath, ansi)) {
    error = "cannot write a temporary file in /tmp";
    return false;
  }
  ansilove_ctx ctx{};
  ansilove_options options{};
  bool ok = api.init(&ctx, &options) == 0;
  options.columns = kColumns;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  ok = ok && api.loadfile(&ctx, inputPath) == 0 && api.ansi(&ctx, &options) == 0 &&
       api.savefile(&ctx, pngPath.c_str()) == 0;
  if (!ok) error = std::string("libansilove: ") + api.errorText(&ctx);
  api.clean(&ctx);
  unlink(inputPath);
  return ok;
}

#else

bool RenderAnsiPng(std::string_view, const std::string&, std::string& error) {
  error = "this tvotecfg was built without libansilove (Debian package libansilove-dev)";
  return false;
}

#endif
