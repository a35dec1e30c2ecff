#pragma once
// Small helpers shared by the subcommands: exit codes, messages and option words.

#include <string>
#include <string_view>
#include <vector>

#include "tools/tvotecfg/commands.h"

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// "tvotecfg COMMAND: message" and a hint to --help on standard error; returns kExitUsage.
int UsageError(std::string_view command, std::string_view message);
// "tvotecfg COMMAND: message" on standard error; returns kExitFailure.
int Failure(std::string_view command, std::string_view message);

bool IsHelpWord(std::string_view word);

// Makes DIR the current directory, where the door's own files live; false (and a message)
// when it cannot.
bool EnterDirectory(std::string_view command, const std::string& dir);

// False, with a message naming it, when the door file `dosName` is there but is no regular
// file that can be read (a directory, a FIFO, a device): opening it could fail or wait.
bool DoorFileReadable(std::string_view command, std::string_view dosName);

// The strerror text of errno, for messages.
std::string ErrnoText();
