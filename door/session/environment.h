#pragma once
// Environment switches, the machine checks and the directory helpers.

#include <cstdint>
#include <string>
#include <string_view>

void DetectVideo();
void DetectDesqView();
void ReadEnvOptions();
bool ShareInstalled();
void SetShareRetry(int delayCount, int retries);
std::string CheckDir(std::string_view dir);
[[noreturn]] void DirError(std::string_view dir);
