#include "util/text_helpers.h"

std::string UpperText(std::string_view text) { return std::string(text); }
int32_t ParseNumber(std::string_view) { return 0; }
std::string NumberText(int32_t n) { return std::to_string(n); }
