#pragma once
// The frozen oracle of the screen-file display: as it was when each line was read alone and each
// character's text built and sent byte by byte through one if-cascade. The run-based ShowFile
// is held to it; changed only when what a screen shows changes.

#include <string_view>

namespace reference {

void ShowFile(std::string_view fileName);

}  // namespace reference
