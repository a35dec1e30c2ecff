#include "tools/tvotecfg/commands.h"
int RunQueue(Words) { return 1; }
int RunCheck(Words) { return 1; }
int RunDemo(Words) { return 1; }
int RunPreview(Words) { return 1; }
