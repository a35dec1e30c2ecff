#pragma once
// Generated screens of the kinds a BBS shows, from a seed: plain text lines, CP437 shade and box
// art, ANSI art (a colour change every few glyphs, cursor moves), the door's screen-code output
// once expanded (full colour sequences, names, times, CR LF), and text cleared every 2 KiB.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class ScreenKind { PlainText, ShadeAndBoxArt, AnsiArt, ExpandedScreenCodes, ClearEvery2KiB };

inline constexpr ScreenKind kScreenKinds[] = {ScreenKind::PlainText, ScreenKind::ShadeAndBoxArt,
                                              ScreenKind::AnsiArt, ScreenKind::ExpandedScreenCodes,
                                              ScreenKind::ClearEvery2KiB};

std::string_view ScreenKindName(ScreenKind kind);

// About `size` bytes (whole lines; never fewer than `size`) of the kind, the same for a seed.
std::string GeneratedScreen(ScreenKind kind, std::size_t size, uint32_t seed);
