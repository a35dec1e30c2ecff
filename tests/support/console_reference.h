#pragma once
// The local console's ANSI.SYS interpreter as it was, one byte at a time: what the run-based
// ConsoleWrite must match cell for cell, in the cursor, the attribute and the parser state.

#include <string_view>

#include "platform/console/local_console.h"

void ReferenceConsoleWrite(LocalScreen& screen, std::string_view bytes);
