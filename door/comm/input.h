#pragma once
// Keys, the sysop's keys and the prompt operations.

#include <cstdint>
#include <string>
#include <string_view>

uint8_t ReadRawKey();
uint8_t GetKey();
void SelectStatusPage(uint8_t page);
void GetLine(std::string& result, std::string_view echo, int upper, int maxLen);
std::string AskYesNo(std::string_view prompt, uint8_t fore);
