#pragma once
// PC scan codes of the extended keys the door acts on: a key read gives 0 and then one of these.
// The local keyboard makes them from a terminal's key sequences; the door's sysop keys use them.

#include <cstdint>

constexpr uint8_t kScanAltD = 0x20;
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF2 = 0x3C;
constexpr uint8_t kScanF3 = 0x3D;
constexpr uint8_t kScanF4 = 0x3E;
constexpr uint8_t kScanF5 = 0x3F;
constexpr uint8_t kScanF6 = 0x40;
constexpr uint8_t kScanF7 = 0x41;
constexpr uint8_t kScanF8 = 0x42;
constexpr uint8_t kScanF9 = 0x43;
constexpr uint8_t kScanF10 = 0x44;
