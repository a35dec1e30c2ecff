// A local console holds its writes back and interprets them in batches: fed writes and screen
// operations in any interleaving, it shows and reads exactly what a console that interprets
// each write at once shows, and its transcript is every byte as it was written.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/console/local_console.h"
#include "support/immediate_console.h"
#include "support/screen_contents.h"

namespace {

class ConsoleBatchesTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  void Restart() {
    transcript_.clear();
    console_ = std::make_unique<LocalConsole>([this](std::string_view b) { transcript_ += b; }, "");
    immediate_ = ImmediateConsole{};
  }
  // Takes the steps on both consoles; every look, and the end, must find them alike.
  void Expect(const std::vector<ConsoleStep>& steps, const std::string& label) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::string difference = TakeStep(steps[i], *console_, immediate_);
      ASSERT_EQ(difference, "") << label << ", at step " << i;
    }
    EXPECT_EQ(ConsoleDifference(*console_, transcript_, immediate_), "") << label;
  }
  std::string transcript_;
  std::unique_ptr<LocalConsole> console_;
  ImmediateConsole immediate_;
};

ConsoleStep Write(std::string_view bytes) { return {ConsoleStep::Write, bytes}; }
ConsoleStep Attr(uint8_t attr) { return {ConsoleStep::SetTextAttr, {}, 1, 1, attr}; }
ConsoleStep Goto(int col, int row) { return {ConsoleStep::GotoXY, {}, col, row, 0}; }
ConsoleStep Do(ConsoleStep::Kind kind) { return {kind, {}, 1, 1, 0}; }
const ConsoleStep kLook = Do(ConsoleStep::Look);

// An attribute set between held writes is the attribute the next text takes, from any before.
TEST_F(ConsoleBatchesTest, EveryAttributeBetweenWritesIsTheOneSet) {
  std::vector<ConsoleStep> steps;
  const std::vector<std::string> before = {"\x1b[0;1;5;33;44m", "\x1b[7m", "\x1b[8m", "\x1b[m"};
  for (int attr = 0; attr < 256; ++attr) {
    steps.push_back(Write(before[attr % before.size()]));
    steps.push_back(Write("ab"));
    steps.push_back(Attr(static_cast<uint8_t>(attr)));
    steps.push_back(Write("c\x1b[1m"));
    if (attr % 16 == 15) steps.push_back(kLook);
  }
  Expect(steps, "attributes");
}

// Held bytes that end inside a sequence, or just past one, and then an attribute: the
// sequence goes on, or is abandoned, exactly as it would have with the attribute set at once.
TEST_F(ConsoleBatchesTest, AnAttributeAfterAnyEndOfTheHeldBytes) {
  const std::string digits(150, '1');
  const std::vector<std::string> ends = {
      "\x1b", "\x1b[", "\x1b[1;2", "\x1b[?7", "\x1b[ !", "\x1bx", "\x1b[1:", "\x1b[1m",
      "\x1b[1mtext", "\x1b[1;\x1b", "\x1b[1;\x1b[2", "\x1b[" + digits, "\x1b[" + digits + "m",
      "\x1b[2J\x1b[" + digits, "plain", "\r\n\x1b[5"};
  for (const std::string& end : ends) {
    std::vector<ConsoleStep> steps = {Write("x"), Write(end), Attr(0x4E), Write("Z;3m after"),
                                      kLook, Write(end), Attr(0x07), Attr(0x1F), Write("2J1m")};
    Restart();
    Expect(steps, "held bytes ending in " + end);
  }
}

// Plain text a screenful of line ends long passes over what came before it, but not over an
// ESC held or in the text, nor a sequence left open, which it may finish (a cursor save) or
// abandon; a form feed in it starts the screen again from there.
TEST_F(ConsoleBatchesTest, PlainTextAfterAnyEndOfTheHeldBytes) {
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "line " + std::to_string(i) + " of plain text that goes on\r\n";
  const std::string cutShort = lines.substr(0, lines.size() - 7);
  const std::vector<std::string> before = {
      "", "\x1b", "\x1b[", "\x1b[5;5", "\x1b[1;33m", "\x1b[5;9H\x1b[s", "held plain text\r\n",
      "\x1b[7mreversed", "\f", "\x1b[2J\x1b[5", "\x1b[?7"};
  const std::vector<std::string> texts = {lines, "s" + lines, "m" + cutShort, "u" + lines, lines + "\fafter",
                                          "H" + lines + "\x1b[u", "\x1b[1;31m" + lines};
  for (const std::string& held : before) {
    for (const std::string& text : texts) {
      // Looked at in between, what came before is interpreted and only its open sequence waits.
      for (const bool look : {false, true}) {
        Restart();
        std::vector<ConsoleStep> steps = {Write("top\x1b[3;3Hx\x1b[s"), kLook, Write(held)};
        if (look) steps.push_back(kLook);
        steps.insert(steps.end(), {Write(text), kLook, Write(text), Write("\x1b[uend")});
        Expect(steps, "plain text after " + held + (look ? ", looked at" : ", held"));
      }
    }
  }
}

// A cursor saved before a run of cleared screens is where the restore after them goes: saved
// among a few sequences of a write, as the last of many, with parameters, cut across two writes,
// or never (a restore alone).
TEST_F(ConsoleBatchesTest, ACursorSavedBeforeManyClearsIsRestoredAfterThem) {
  std::string setColours;
  for (int i = 0; i < 8; ++i) setColours += "\x1b[1;3" + std::to_string(i) + "m";
  const std::vector<std::vector<std::string>> saves = {
      {"\x1b[10;20H\x1b[s"}, {"x\x1b[10;20H\x1b[1;2s", "y"}, {"\x1b[10;20H", "\x1b[", "s"},
      {"\x1b[10;20H" + setColours + "\x1b[s"}, {setColours.substr(0, 42) + "\x1b[10;20H\x1b[s" + "text"},
      {"\x1b[10;20H\x1b[?s"}, {"\x1b[10;20H\x1b[ s"}, {"\x1b[10;20Hno save"}};
  std::string clearedPage = "\x1b[2J";
  for (int i = 0; i < 30; ++i) clearedPage += "a line of the page that fills some of the screen " + std::to_string(i) + "\r\n";
  for (const std::vector<std::string>& save : saves) {
    for (const bool attrs : {false, true}) {
      Restart();
      std::vector<ConsoleStep> steps = {Write("\x1b[3;3H\x1b[s")};
      for (const std::string& piece : save) steps.push_back(Write(piece));
      for (int clear = 0; clear < 60; ++clear) {
        if (attrs) steps.push_back(Attr(static_cast<uint8_t>(clear)));
        steps.push_back(Write(clearedPage));
      }
      steps.insert(steps.end(), {Write("\x1b[u*"), kLook});
      Expect(steps, "saved by " + ::testing::PrintToString(save) + (attrs ? ", attributes between" : ""));
    }
  }
}

// Plain writes whose lines end in CR LF, LF, CR or LF CR, around a screenful and a half of line
// ends, with a form feed nowhere, early, among the last lines or last, each write shifted
// through a 64-byte step: where the text starts the screen afresh, if anywhere, is told apart
// from what came before it.
TEST_F(ConsoleBatchesTest, PlainWritesOfEveryLineEndAroundTheRowsThatDecide) {
  const std::vector<std::string> lineEnds = {"\r\n", "\n", "\r", "\n\r"};
  std::string oldScreen;
  for (int row = 1; row <= kScreenRows; ++row) oldScreen += std::string(kScreenCols - 1, static_cast<char>('@' + row)) + "\r\n";
  oldScreen += "\x1b[1;1H\x1b[s\x1b[1;36m";
  for (const std::string& lineEnd : lineEnds) {
    for (const int lines : {47, 48, 49, 50, 51, 60}) {
      for (const int formFeedAt : {-1, 3, lines - 30, lines - 1}) {
        for (std::size_t shift = 0; shift < 64; shift += 5) {
          std::string text(shift, '.');
          for (int line = 0; line < lines; ++line) {
            if (line == formFeedAt) text += "\f";
            text += "plain line " + std::to_string(line) + std::string(40, static_cast<char>('a' + line % 26)) + lineEnd;
          }
          const std::string label = "lines ending " + std::to_string(&lineEnd - lineEnds.data()) + ", " +
                                    std::to_string(lines) + " lines, form feed at " + std::to_string(formFeedAt) +
                                    ", shifted " + std::to_string(shift);
          // From row 1 of a full screen every line end counts; after held text, fewer do.
          for (const std::string held : {"", "held\r\n\n"}) {
            Restart();
            Expect({Write(oldScreen), kLook, Write(held), Write(text), kLook, Write(text.substr(shift)),
                    Write("\x1b[uend")},
                   label + (held.empty() ? "" : ", after held text"));
          }
        }
      }
    }
  }
}

// The five kinds of screen in writes of many sizes (alone, a few screens, up to more than a
// batch), with the door's operations between them, and reads of the cursor and cells.
std::vector<ConsoleStep> Interleaved(std::string_view screen, std::size_t largest, std::mt19937& random) {
  std::vector<ConsoleStep> steps;
  std::uniform_int_distribution<std::size_t> size(1, largest);
  std::uniform_int_distribution<int> choice(0, 19);
  std::uniform_int_distribution<int> position(-2, 82);
  std::uniform_int_distribution<int> anyAttr(0, 255);
  while (!screen.empty()) {
    const std::size_t n = std::min(size(random), screen.size());
    steps.push_back(Write(screen.substr(0, n)));
    screen.remove_prefix(n);
    switch (choice(random)) {
      case 0:
      case 1:
      case 2:
        steps.push_back(Attr(kGreyOnBlack));  // as every clear of a screen file sets it
        break;
      case 3:
        steps.push_back(Attr(static_cast<uint8_t>(anyAttr(random))));
        break;
      case 4:
        steps.push_back(kLook);
        break;
      case 5:
        steps.push_back(Goto(position(random), position(random) / 3));
        break;
      case 6:
        steps.push_back(Do(ConsoleStep::ClrEol));
        break;
      case 7:
        if (random() % 4 == 0) steps.push_back(Do(ConsoleStep::ClrScr));
        break;
      default:
        break;
    }
  }
  return steps;
}

TEST_F(ConsoleBatchesTest, ScreensInWritesOfManySizesWithOperationsBetween) {
  std::mt19937 random(19);
  for (const ScreenKind kind : kScreenKinds) {
    const std::string screen = GeneratedScreen(kind, 640 * 1024, static_cast<uint32_t>(kind) + 5);
    for (const std::size_t largest : {16, 4096, 300 * 1024}) {
      Restart();
      Expect(Interleaved(screen, largest, random),
             std::string(ScreenKindName(kind)) + " in writes of up to " + std::to_string(largest));
    }
  }
}

}  // namespace
