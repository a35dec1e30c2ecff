#pragma once
// A shell command run for the tests (tmux, stty), its standard output read whole.

#include <string>

std::string RunCommand(const std::string& command);
