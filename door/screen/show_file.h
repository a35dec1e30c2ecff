#pragma once
// Screen files with embedded Ctrl-F and Ctrl-K codes.

#include <string_view>

void ShowFile(std::string_view fileName);
void SetColourCode(std::string_view code);
