/*
 * Callers pass the colour with each text, as background, foreground and blink, and need not send
 * colour sequences themselves.
 */
#pragma once
// Output to the caller and the local screen, with ANSI colour.

#include <cstdint>
#include <string_view>

#include "door/comm/colour_sequences.h"

enum class LineEndMode { CrLf, NoCrLf };

void SendString(std::string_view text, LineEndMode mode, uint8_t back, uint8_t fore,
                uint8_t blink);
void SendLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
void SendText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
void SetColour(uint8_t back, uint8_t fore, uint8_t blink);
void NewLine();
void EraseBack(char ch);
void ClearScreen();
// The text stays on the local screen, whatever Snoop says, and the current colour is the same
// afterwards.
void LocalString(std::string_view text, bool withLineEnd, uint8_t back, uint8_t fore,
                 uint8_t blink);
void LocalLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
void GuardStatusLine();
