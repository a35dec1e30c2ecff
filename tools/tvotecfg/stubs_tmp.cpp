#include "tools/tvotecfg/commands.h"
int RunCheck(Words) { return 1; }
int RunPreview(Words) { return 1; }
