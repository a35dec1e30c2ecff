#pragma once
// ANSI screens drawn to PNG pictures by libansilove, which is loaded when first needed, so the
// tool runs (without --png) where the library is not installed.

#include <string>
#include <string_view>

// Renders the code page 437 ANSI bytes as an 80-column PNG at `pngPath`; the reason in words
// when it cannot.
bool RenderAnsiPng(std::string_view ansi, const std::string& pngPath, std::string& error);
