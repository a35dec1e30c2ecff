#pragma once
// Writing the default door files into the current directory.

#include <string_view>

// Writes each default file that is absent (all of them with `force`), and an empty TNUV.DAT
// when there is no queue, which is never replaced. Reports each file on standard output.
// False when a file could not be written.
bool WriteDoorFiles(std::string_view command, bool force);
