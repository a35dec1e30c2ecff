#pragma once
// A door file as a caller sees it: the door's own display code run for a sample caller, with
// the caller's line captured instead of sent.

#include <functional>
#include <string>
#include <string_view>

// The bytes a caller would receive (code page 437 and ANSI) when the door shows `fileName`
// from the current directory: NUV3.ANS as the vote card of a sample entry, TSTRING.TXT as its
// 21 prompt lines expanded, any other file through the screen-file display. `sink` receives
// the bytes in order, each time the door would wait (Ctrl-A, Ctrl-W) and at the end.
using PreviewSink = std::function<void(std::string_view bytes)>;
void PreviewDoorFile(const std::string& fileName, PreviewSink sink);
