#pragma once
// The start-up trace KS_DEBUG.LOG and the DOS clock texts.

#include <string>
#include <string_view>

void WriteDebug(std::string_view message);
std::string DateText();  // MM-DD-YY
std::string TimeText();  // HH:MM:SS
