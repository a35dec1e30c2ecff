#pragma once
// The door's one-line reports on standard error ("tvote: ..."), for the sysop or the BBS's log.

#include <string_view>

// Writes "tvote: <text>" and a line end in one write, so that the line stays whole when several
// nodes share one error log.
void WriteStderrLine(std::string_view text);
