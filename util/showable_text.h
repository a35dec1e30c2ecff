#pragma once
// Text that came from a file another program or caller wrote (queue comments and names, the
// drop file's name), made safe to send to a screen: a control byte would act on the terminal
// (clear it, move the cursor, forge a line), so each one is shown as '?'.

#include <string>
#include <string_view>

// A copy of `text` with every byte 0 to 31 and 127 replaced by '?'; bytes 128 to 255 (the
// CP437 graphics and letters) stay.
std::string ShowableText(std::string_view text);
