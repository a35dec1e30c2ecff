#pragma once
// Environment switches, the machine checks and the directory helpers.

#include <cstdint>
#include <string>
#include <string_view>

void DetectVideo();
void DetectDesqView();
void ReadEnvOptions();
bool ShareInstalled();
std::string CheckDir(std::string_view dir);
[[noreturn]] void DirError(std::string_view dir);

// The value of an environment variable as DOS hands it over: empty when unset, at most 255
// characters.
std::string EnvironmentText(const char* name);
