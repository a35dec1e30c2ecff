#pragma once
// ANSI screens drawn to PNG pictures by libansilove.

#include <string>
#include <string_view>

// Renders the code page 437 ANSI bytes as an 80-column PNG at `pngPath`; the reason in words
// when it cannot.
bool RenderAnsiPng(std::string_view ansi, const std::string& pngPath, std::string& error);
