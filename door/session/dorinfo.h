#pragma once
// DORINFO1.DEF reader and the name helpers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_file.h"

// A drop file's lines, trimmed: those the file has, up to the most its form reads.
struct DropLines {
  std::vector<std::string> lines;
  // Line `number`, counted from 1; empty past the end of the file.
  std::string_view Line(int number) const;
  int Count() const { return static_cast<int>(lines.size()); }
};

// Reads up to `most` lines, closes the file and trims each line.
DropLines ReadDropLines(TextFile& file, int most);
// DORINFO1.DEF's twelve lines, and the few after them that tell a file of another form.
DropLines ReadDorinfo(TextFile& file);
void SetDorinfoFields(const DropLines& lines);

// The port text of DORINFO line 4 (and DOOR.SYS line 1): the first of COM0 to COM4 found
// decides; none leaves the session as it is.
void SetPortFromText(std::string_view text);
bool NamesPort(std::string_view text);
// "First Last" proper-cased, or the first name alone when there is no last name.
std::string FullName(std::string_view first, std::string_view last);

// The drop file's decimal conversion: low 16 bits, 0 for anything malformed.
int16_t DorinfoNumber(std::string_view text);

std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string ProperCase(std::string_view text);
