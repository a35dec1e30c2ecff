#pragma once
// Upper-casing, tolerant number reading and number text.

#include <cstdint>
#include <string>
#include <string_view>

char UpperChar(char c);  // a to z only
std::string UpperText(std::string_view text);
int32_t ParseNumber(std::string_view text);
std::string NumberText(int32_t n);
