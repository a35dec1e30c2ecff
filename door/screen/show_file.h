#pragma once
// Screen files with embedded Ctrl-F and Ctrl-K codes.

#include <string_view>

// The door's entry point: the file in the current directory, its name upper-cased, read in
// large blocks; a file that cannot be opened is reported to the caller.
void ShowFile(std::string_view fileName);
// A screen file's whole text, shown as ShowFile shows the file.
void ShowScreenText(std::string_view text);
void SetColourCode(std::string_view code);
