/*
 * Runs the door's own display code for an invented caller and hands the resulting bytes to a sink.
 * PreviewDoorFile fills the global Session and a sample vote run, puts a capturing line and a
 * silent console in place of the real ones, and picks the display by file name. What the door
 * sends gathers in the line until it is drained, so the sink gets it in pieces. Session and the
 * line must be set up before anything is shown, and a last drain must follow.
 */
#include "tools/tvotecfg/screen_preview.h"

#include <optional>
#include <string>

#include "door/comm/output.h"
#include "door/screen/show_file.h"
#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "platform/files/dos_file.h"
#include "platform/line/fossil_driver.h"
#include "platform/console/local_console.h"
#include "tools/tvotecfg/host_files.h"
#include "util/control_codes.h"
#include "util/text_helpers.h"
#include "vote/dialogue.h"
#include "vote/prompt_codes.h"
#include "vote/prompts.h"
#include "vote/screens.h"
#include "vote/vote_run.h"

namespace {

// A caller's line that hands on what is sent and answers every wait for a key with Enter.
class CaptureFossil : public FossilDriver {
 public:
  explicit CaptureFossil(PreviewSink sink) : sink_(std::move(sink)) {}

  // Plays the FOSSIL driver: the function number is in the high byte of AX and, for a transmit,
  // the character is in the low byte.
  uint16_t Call(const FossilRegs& regs) override {
    switch (static_cast<uint8_t>(regs.ax >> 8)) {
      case kFossilTransmit:
        sent_ += static_cast<char>(regs.ax & 0xFF);
        return kFossilRoomToSend | kFossilCarrier;
      case kFossilReceive:
        return kCr;
      case kFossilStatus:
        // Always reports a key waiting, room to send and a carrier, so the display code has no
        // reason to wait for the caller or to take the line for dropped.
        return kFossilCharWaiting | kFossilRoomToSend | kFossilCarrier;
      case kFossilInit04:
      case kFossilInit1C:
        return kFossilSignature;
      default:
        return 0;
    }
  }
  bool InputBuffered() const override { return true; }
  void Drain() override {
    // With nothing gathered the sink is not called, so it never receives an empty piece.
    if (sent_.empty()) return;
    sink_(sent_);
    sent_.clear();
  }

 private:
  std::string sent_;
  PreviewSink sink_;
};

void SetSampleCaller() {
  // Starts from a fresh session, so fields not set below hold their defaults and nothing from an
  // earlier preview shows through.
  Session = DoorSession{};
  Session.BbsName = std::string_view("TVOTE PREVIEW BBS");
  Session.UserName = std::string_view("Vera Voter");
  Session.FirstName = std::string_view("Vera");
  Session.LastName = std::string_view("Voter");
  Session.Location = std::string_view("Springfield");
  Session.BaudText = std::string_view("38400 BAUD,N,8,1");
  Session.LocalMode = false;
  Session.ComPort = 0;
  Session.AnsiGraphics = 1;
  Session.Security = 50;
  Session.TimeLeft = 60;
  Session.Snoop = false;
  Session.StatusLine = false;
}

// The run the prompt codes are shown from: one sample entry, three on the ballot.
void SetSampleEntry(VoteRun& run) {
  VoteRecord& entry = run.CurrentRecord;
  entry = VoteRecord{};
  entry.UserNumber = 5;
  entry.NewUserName = std::string_view("Nick Newman");
  entry.YesVotes = 2;
  entry.NoVotes = 1;
  entry.AbstainVotes = 1;
  // Has to agree with the votes above: 2 yes, 1 no and 1 abstained make 4 voters.
  entry.VoterCount = 4;
  entry.CommentCount = 2;
  run.Ballot.Count = 3;
}

void ShowPromptLines(const VoteRun& run) {
  const std::optional<PromptStrings> prompts = LoadPromptStrings();
  if (!prompts) {
    // The message goes out through the door's output like any other text, so it reaches the sink
    // as the preview itself.
    SayLine(std::string(kPromptFileName) + " cannot be opened");
    return;
  }
  for (int n = 1; n <= kPromptLineCount; ++n) {
    const std::string& line = PromptLine(*prompts, n);
    // Two of the lines are templates for a list entry and a comment, and need a name or text of
    // their own; the others take their codes from the sample run.
    const std::string shown =
        n == kBallotEntryLine    ? ExpandListLine(line, 1, "Nick Newman")
        : n == kCommentEntryLine ? ExpandCommentLine(line, "Victor Vance", "Knows his ANSI, seems friendly.")
                                 : ExpandMacros(line, run.CurrentRecord, run.Ballot.Count).Text;
    // Pads numbers below 10 so the lines start in the same column: " 9: " above "10: ".
    SayText((n < 10 ? " " : "") + NumberText(n) + ": ");
    SayLine(shown);
  }
}

// The file's text straight into the screen-file display, as the door would show the file.
void ShowScreenFile(const std::string& name) {
  std::string hostPath;
  std::optional<std::string> text;
  if (ResolveDosPath(name, hostPath) == kDosOk) text = ReadWholeFile(hostPath);
  // Covers both a name that does not resolve and a file that resolves but cannot be read.
  if (!text) {
    SayLine(name + " cannot be read");
    return;
  }
  ShowScreenText(*text);
}

}  // namespace

void PreviewDoorFile(const std::string& fileName, PreviewSink sink) {
  SetSampleCaller();
  VoteRun run;
  SetSampleEntry(run);
  // The sample caller's line, and a console that shows the sysop nothing: the caller's screen
  // is the preview.
  CaptureFossil line(std::move(sink));
  LocalConsole console([](std::string_view) {}, {});
  DecideLocalConsole(console, true);
  // Declared after the line and the console, so it is destroyed before them.
  const KitPartsInUse kit({line, console, OutputWaitHooks{}});
  // Upper case makes the two special names match however the file was typed.
  const std::string name = UpperText(fileName);
  if (name == kVoteCardScreen) {
    ShowVoteCard(run);
  } else if (name == "TSTRING.TXT") {
    ShowPromptLines(run);
  } else {
    ShowScreenFile(name);
  }
  SetColour(0, 7, 0);
  // Whatever was sent since the last wait is still held in the line, and destroying the line does
  // not hand it on. Without this call the end of the screen would be lost.
  line.Drain();
}
