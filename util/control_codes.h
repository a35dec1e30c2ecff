#pragma once
// The control bytes that the door gives a meaning of its own.

constexpr char kBel = 7;
constexpr char kBs = 8;
constexpr char kLf = 10;
constexpr char kCtrlK = 11;
constexpr char kFf = 12;
constexpr char kCr = 13;
constexpr char kCtrlZ = 26;
constexpr char kEsc = 27;
