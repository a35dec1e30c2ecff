#pragma once
// Whole-file reads and writes on host paths, for the files the tool lays out itself.

#include <optional>
#include <string>
#include <string_view>

// Writes `bytes` to `path`, replacing what was there; false (errno set) on failure.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
// Creates `path` holding `bytes` (on disk when it returns) only when nothing of that name exists
// (O_EXCL), so a file that another process creates meanwhile is never emptied; false (errno
// set, EEXIST among them, and nothing left behind) otherwise.
bool CreateNewFile(const std::string& path, std::string_view bytes = {});
// The bytes of a regular file, or nothing when it cannot be read; `why` then says why in
// words ("is a directory", "is a symbolic link loop", ...). A FIFO or device is refused without waiting on it.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* why = nullptr);
// "" for a regular file that can be opened for reading, else why not, as ReadWholeFile says.
std::string UnreadableReason(const std::string& path);
// "" when `path` (an entry that exists) can be followed to something; else why not, in words
// ("is a symbolic link loop, not a file", a link to nothing, a directory without search access).
std::string UnfollowedLinkReason(const std::string& path);
// `path` made absolute, for messages that name a file wherever the tool was run.
std::string AbsolutePath(const std::string& path);
// Creates `dir` and any missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& dir);
