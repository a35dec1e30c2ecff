#pragma once
// DORINFO1.DEF reader and the name helpers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/dos_file.h"

constexpr int kDorinfoLines = 12;
using DorinfoLines = std::array<std::string, kDorinfoLines>;

// Reads twelve lines (missing ones empty), closes the file and trims each line.
DorinfoLines ReadDorinfo(TextFile& file);
void SetDorinfoFields(const DorinfoLines& lines);

// The drop file's decimal conversion: low 16 bits, 0 for anything malformed.
int16_t DorinfoNumber(std::string_view text);

std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string ProperCase(std::string_view text);
