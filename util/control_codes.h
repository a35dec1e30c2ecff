#pragma once
// The control bytes that the door gives a meaning of its own, and the one ANSI sequence it
// sends and recognises whole.

#include <string_view>

constexpr char kCtrlF = 6;
constexpr char kBel = 7;
constexpr char kBs = 8;
constexpr char kLf = 10;
constexpr char kCtrlK = 11;
constexpr char kFf = 12;
constexpr char kCr = 13;
constexpr char kCtrlZ = 26;
constexpr char kEsc = 27;

// Clears the screen; ANSI.SYS also homes the cursor on it.
constexpr std::string_view kAnsiClear = "\x1b[2J";
