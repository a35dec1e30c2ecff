#pragma once
// The local screen with what is written to it held back and interpreted in large batches, so
// that the interpreter can pass over what scrolls away or is cleared before anyone looks. The
// screen is reached only through Current(), which interprets what waits first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/local_screen.h"

class BatchedScreen {
 public:
  BatchedScreen();
  // Bytes for the screen: held, or interpreted with what waits when they would not fit.
  void Write(std::string_view bytes);
  // The attribute of the text written next: held as a sequence setting exactly it when what
  // waits ends outside a sequence, else set once what waits is interpreted.
  void SetAttr(uint8_t attr);
  // The screen with everything written so far interpreted.
  LocalScreen& Current();

 private:
  bool HeldEndsInGround();
  // The parser's state after held_[0, probed_): the screen's own while nothing is probed.
  int StateAtProbe() const;
  // Everything held has been probed, and leaves the parser in `state`.
  void Probed(int state);

  LocalScreen screen_;
  std::string held_;  // bytes not yet interpreted; its room is taken once
  bool heldEscapes_ = false;  // held_ holds an ESC
  CursorSaves heldSaves_ = CursorSaves::None;  // a sequence held_ holds may save the cursor
  // The parser's state as it would stand after held_[0, probed_).
  int heldState_ = 0;
  std::size_t probed_ = 0;
};
