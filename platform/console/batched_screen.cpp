// Holds the local screen's bytes until they fill a batch or the screen is looked at.
#include "platform/console/batched_screen.h"

#include <string.h>

#include "util/pc_colours.h"

namespace {

// Large enough that most of a batch scrolls off or is cleared before the screen is looked at,
// small enough to keep the process's memory low.
constexpr std::size_t kBatchBytes = 256 * 1024;
// Shorter plain writes are held as they are: a screenful of line ends is rarely in them.
constexpr std::size_t kPlainRestartMin = kScreenCols * kScreenRows;
// A write holding at most this many sequences has them read as it is held.
constexpr int kFewSequences = 8;
// The longest sequence AppendAttrSequence makes.
constexpr std::size_t kAttrSequenceMax = 14;

// An SGR that leaves exactly `attr` from any attribute: reset, then bright, blink and colours.
// Made in place and appended once: the batch takes one at every clear of a screen.
void AppendAttrSequence(std::string& to, uint8_t attr) {
  char sequence[kAttrSequenceMax];
  std::size_t size = 0;
  const auto put = [&sequence, &size](std::string_view part) {
    for (const char c : part) sequence[size++] = c;
  };
  put("\x1b[0");
  if ((attr & kBrightBit) != 0) put(";1");
  if ((attr & kBlinkBit) != 0) put(";5");
  put(";3");
  sequence[size++] = static_cast<char>('0' + AnsiColourOfPc(attr));
  put(";4");
  sequence[size++] = static_cast<char>('0' + AnsiColourOfPc(attr >> 4));
  sequence[size++] = 'm';
  to.append(sequence, size);
}

}  // namespace

BatchedScreen::BatchedScreen() { held_.reserve(kBatchBytes); }

void BatchedScreen::Write(std::string_view bytes) {
  const void* const firstEscape = memchr(bytes.data(), '\x1b', bytes.size());
  const bool escapes = firstEscape != nullptr;
  // Plain text with a screenful of line ends leaves nothing on the screen of what came before
  // it: neither what waits nor its own start needs reading. An ESC before it, held or in it,
  // or a sequence left open, could still change the attribute or the saved cursor.
  if (!escapes && !heldEscapes_ && bytes.size() >= kPlainRestartMin && !SequenceOpen(screen_)) {
    if (const std::size_t restart = PlainRestart(bytes); restart != std::string_view::npos) {
      held_.clear();
      probed_ = 0;
      bytes.remove_prefix(restart);
    }
  }
  if (held_.size() + bytes.size() > kBatchBytes) {
    Current();
    // A write as large as a batch is interpreted at once rather than copied.
    if (bytes.size() >= kBatchBytes) {
      ConsoleWrite(screen_, bytes);
      return;
    }
  }
  // Bytes with no ESC leave the ground state as it is, and a few sequences are soon read: what
  // is held is then known to end in ground or not without a walk, as between the clears of a
  // screen cleared often, and whether it may save the cursor.
  std::optional<SequencesRead> read;
  if (probed_ == held_.size() && StateAtProbe() == AnsiParser{}.state) {
    read = escapes ? ReadFewSequences(bytes, static_cast<std::size_t>(static_cast<const char*>(firstEscape) - bytes.data()),
                                      kFewSequences)
                   : SequencesRead{};
  }
  held_.append(bytes);
  heldEscapes_ = heldEscapes_ || escapes;
  if (read) {
    Probed(read->state);
    if (read->saves == CursorSaves::Maybe) heldSaves_ = CursorSaves::Maybe;
  } else {
    heldSaves_ = CursorSaves::Maybe;
  }
}

void BatchedScreen::SetAttr(uint8_t attr) {
  if (held_.empty() || held_.size() + kAttrSequenceMax > kBatchBytes || !HeldEndsInGround()) {
    Current().attr = attr;
    return;
  }
  AppendAttrSequence(held_, attr);
  heldEscapes_ = true;
  Probed(AnsiParser{}.state);  // the sequence is whole
}

LocalScreen& BatchedScreen::Current() {
  if (!held_.empty()) {
    ConsoleWrite(screen_, held_, heldSaves_);
    held_.clear();
    heldEscapes_ = false;
    heldSaves_ = CursorSaves::None;
    probed_ = 0;
  }
  return screen_;
}

int BatchedScreen::StateAtProbe() const { return probed_ == 0 ? screen_.parser.state : heldState_; }

void BatchedScreen::Probed(int state) {
  heldState_ = state;
  probed_ = held_.size();
}

// The state after the held bytes is the one the bytes probed before and the rest leave.
bool BatchedScreen::HeldEndsInGround() {
  int state = StateAtProbe();
  const bool open = SequenceOpenAfter(state, std::string_view(held_).substr(probed_));
  Probed(state);
  return !open;
}
