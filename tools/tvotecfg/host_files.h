#pragma once
// Whole-file reads and writes on host paths, for the files the tool lays out itself.

#include <optional>
#include <string>
#include <string_view>

// Writes `bytes` to `path`, replacing what was there; false (errno set) on failure.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Creates `dir` and any missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& dir);
