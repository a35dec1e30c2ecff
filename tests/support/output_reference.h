#pragma once
// The frozen oracle of the output calls: as they were when every byte went alone, each
// character through SendByte (function 01h) and to the local screen one LocalWrite at a time.
// The block-based calls of door/comm/output.h are held to these: same caller's bytes, same
// local cells and transcript. Changed only when what the door sends itself changes, never to
// make the block-based calls agree with it.

#include <cstdint>
#include <string_view>

namespace output_reference {

void SetColour(uint8_t back, uint8_t fore, uint8_t blink);
void SendText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
void SendLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
void NewLine();
void EraseBack(char ch);
// The bytes a screen file shows, to the caller and, when the sysop watches, the local screen
// kept above the status line.
void SendShownText(std::string_view text);

// One way of writing: the product's calls or the byte-at-a-time ones above.
struct OutputCalls {
  void (*setColour)(uint8_t, uint8_t, uint8_t);
  void (*sendText)(uint8_t, uint8_t, uint8_t, std::string_view);
  void (*sendLine)(uint8_t, uint8_t, uint8_t, std::string_view);
  void (*newLine)();
  void (*eraseBack)(char);
};
extern const OutputCalls kBlockCalls;  // door/comm/output.h
extern const OutputCalls kByteCalls;   // output_reference

// The text cut at its line feeds into prompt-sized pieces (some past the 255-character cut),
// each written by another call in another colour, as the door's menus and prompts are.
void WriteOutputScript(const OutputCalls& calls, std::string_view text);

}  // namespace output_reference
