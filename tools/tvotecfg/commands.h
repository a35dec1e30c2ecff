#pragma once
// The subcommands of tvotecfg. Each takes the words after its own name and returns the exit
// code: 0 success, 1 failure, 2 usage error.

#include <span>
#include <string>

using Words = std::span<const std::string>;

int RunInit(Words args);
int RunShow(Words args);
int RunSet(Words args);
int RunQueue(Words args);
int RunCheck(Words args);
int RunDemo(Words args);
int RunPreview(Words args);
int RunLog(Words args);
int RunDropfile(Words args);
