/*
 * Text files here hold nothing: opening reports not found, reading yields no line, appending
 * reports success.
 */
#include "platform/dos_file.h"

TextFile::~TextFile() {}
int OpenTextFile(TextFile&, std::string_view, LineRule) { return kDosFileNotFound; }
bool ReadTextLine(TextFile&, std::string& line) {
  line.clear();
  return false;
}
void CloseTextFile(TextFile&) {}
int AppendTextLine(std::string_view, std::string_view) { return kDosOk; }
