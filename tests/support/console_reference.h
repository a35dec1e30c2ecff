#pragma once
// The frozen oracle of the local console: the byte-at-a-time ANSI.SYS interpreter that the
// run-based ConsoleWrite is held to, cell for cell, in the cursor, the attribute and the parser
// state. It is changed only when the console's behaviour itself changes, never to make a
// faster ConsoleWrite agree with it.

#include <string_view>

#include "platform/console/local_console.h"

void ReferenceConsoleWrite(LocalScreen& screen, std::string_view bytes);
