#pragma once
// The release of the door and its tool, which both print for --version.

#include <string_view>

constexpr std::string_view kTvoteVersion = "1.0";
