#pragma once
// The sysop status line on rows 24 and 25.

#include <cstdint>

// The page that hides the status line.
constexpr uint8_t kHiddenStatusPage = 10;

void BuildStatusPages();
void ShowStatusLine();
