#pragma once
// The bytes a screen file gives a meaning of its own: the codes its lines are cut at.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/code_scanner.h"
#include "util/control_codes.h"

inline constexpr char kCtrlA = 1;
inline constexpr char kCtrlW = 23;

enum class ScreenCode : uint8_t { Plain, WaitForEnter, Nothing, CtrlF, CtrlK, Clear, Wait, Escape };

// Ctrl-B to Ctrl-E show nothing; every byte not named here is sent as it is.
inline constexpr auto kScreenCodes = ClassTable<ScreenCode>({
    {kCtrlA, ScreenCode::WaitForEnter},
    {2, ScreenCode::Nothing},
    {3, ScreenCode::Nothing},
    {4, ScreenCode::Nothing},
    {5, ScreenCode::Nothing},
    {kCtrlF, ScreenCode::CtrlF},
    {kCtrlK, ScreenCode::CtrlK},
    {kFf, ScreenCode::Clear},
    {kCtrlW, ScreenCode::Wait},
    {kEsc, ScreenCode::Escape},
});

// The ANSI clear, in any case, at the start of `from`.
inline bool IsAnsiClear(std::string_view from) {
  constexpr std::size_t kLetter = kAnsiClear.size() - 1;
  return from.size() >= kAnsiClear.size() && from.substr(0, kLetter) == kAnsiClear.substr(0, kLetter) &&
         (from[kLetter] == kAnsiClear[kLetter] || from[kLetter] == 'j');
}
