#pragma once
// The sysop status line on rows 24 and 25.

void BuildStatusPages();
void ShowStatusLine();
