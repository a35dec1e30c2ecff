/*
 * Defines a RunPreview that ignores its words and returns 1.
 */
#include "tools/tvotecfg/commands.h"
int RunPreview(Words) { return 1; }
