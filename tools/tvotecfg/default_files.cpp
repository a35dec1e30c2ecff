/*
 * Builds in memory the contents of the files a new door directory starts with: one encoded
 * configuration record, the prompt text and the ANSI screens. DefaultDoorFiles pairs each file
 * name with its bytes and leaves the writing to its caller. Screens are joined from framed rows
 * whose text holds colour sequences and codes, so the values of a call are filled in when the text
 * is shown and not here. The default configuration and the prompt lines can also be had by
 * themselves: the demo BBS starts from the one, and the repair of a short prompt file takes lines
 * from the other.
 */
#include "tools/tvotecfg/default_files.h"

#include <cstdint>
#include <vector>

#include "tools/tvotecfg/ansi_art.h"
#include "util/control_codes.h"
#include "vote/prompts.h"
#include "vote/screens.h"

namespace {

// Returns a std::string, so a literal on either side can be joined to it with +, which two bare
// literals could not be.
std::string Code(std::string_view code) { return PromptCode(code); }

// The record starts as kVoteConfigSize zero bytes, so a byte the encoder leaves alone reaches the
// file as zero.
std::string TvoteDat() {
  std::vector<uint8_t> record(kVoteConfigSize, 0);
  EncodeVoteConfig(DefaultVoteConfig(), record);
  return std::string(record.begin(), record.end());
}

// Ends each line with CR LF, the last one included, so text added at the end later starts on a
// line of its own.
std::string TstringTxt() {
  std::string text;
  for (const std::string& line : DefaultPromptLines()) text += line + std::string(kCrLf);
  return text;
}

// Puts nothing between the rows: line ends have to come from the Frame helpers. This is also why a
// clear-screen sequence can simply be put in front of the first row.
std::string Screen(std::initializer_list<std::string> lines) {
  std::string screen;
  for (const std::string& line : lines) screen += line;
  return screen;
}

// The CtrlF and CtrlK codes stand where the caller's name and place, the time, the date and the
// minutes left belong, so one stored file serves every caller. The text after a code sets its
// colour again, or it would run on in the colour of the value. The Frame calls of one screen share
// their first number, 9 here; keep to it when adding a row.
std::string WelcomeScreen() {
  return Screen({
      std::string(kAnsiClear) + FrameTop(9),
      FrameCentred(9, 15, "T  V  O  T  E"),
      FrameCentred(9, 11, "The New-User Voting Booth"),
      FrameRule(9),
      FrameRow(9, Sgr(7) + "Welcome, " + Sgr(14) + CtrlF('A') + Sgr(7) + ", calling from " +
                      Sgr(11) + CtrlF('B') + Sgr(7) + "."),
      FrameRow(9, Sgr(7) + "It is " + Sgr(15) + CtrlK('I') + Sgr(7) + " on " + Sgr(15) +
                      CtrlK('J') + Sgr(7) + ", and you have " + Sgr(15) + CtrlK('O') +
                      Sgr(7) + " minutes left."),
      FrameRow(9, ""),
      FrameRow(9, Sgr(3) + "On this board the members decide together who may join."),
      FrameRow(9, Sgr(3) + "Every new user waits in the queue until enough votes are in."),
      FrameBottom(9),
  });
}

// No clear screen: the menu comes back right after a vote, whose outcome must stay readable.
std::string TopMenuScreen() {
  // Screens take their colours from Sgr, so the bar in this text stands for the key itself. In a
  // prompt line the same character would begin a colour code.
  return Screen({
      FrameTop(3),
      FrameCentred(3, 15, "New Users Waiting For Your Vote"),
      FrameRule(3),
      FrameRow(3, Sgr(7) + "Hello " + Sgr(14) + CtrlF('W') + Sgr(7) +
                      "! Choose a new user by number."),
      FrameRow(3, Sgr(15) + "?" + Sgr(8) + " commands   " + Sgr(15) + "|" + Sgr(8) +
                      " how the vote works   " + Sgr(15) + "Q" + Sgr(8) + " leave the booth"),
      FrameBottom(3),
  });
}

// Does no padding: the caller passes keys four characters wide, as in "1-20" and "  ? ", or the
// colons would not line up.
std::string CommandRow(std::string_view key, std::string_view meaning) {
  return FrameRow(5, Sgr(15) + std::string(key) + Sgr(8) + " : " + Sgr(7) + std::string(meaning));
}

std::string CommandMenuScreen() {
  return Screen({
      std::string(kAnsiClear) + FrameTop(5),
      FrameCentred(5, 15, "Voting Booth Commands"),
      FrameRule(5),
      CommandRow("1-20", "read that new user's card and cast your vote"),
      CommandRow("  ? ", "this list of commands"),
      CommandRow("  | ", "how the new-user vote works"),
      CommandRow("  Q ", "leave the voting booth"),
      CommandRow("  * ", "queue maintenance (sysop only)"),
      FrameRow(5, ""),
      FrameRow(5, Sgr(3) + "Vote with " + Sgr(10) + "Y" + Sgr(3) + "es, " + Sgr(12) + "N" +
                      Sgr(3) + "o or " + Sgr(14) + "A" + Sgr(3) +
                      " to abstain (counted, but it moves neither way)."),
      FrameRow(5, Sgr(3) + "After your vote you may leave a comment of up to 60 characters."),
      FrameBottom(5),
  });
}

std::string InfoScreen() {
  return Screen({
      std::string(kAnsiClear) + FrameTop(2),
      FrameCentred(2, 15, "How The New-User Vote Works"),
      FrameRule(2),
      FrameRow(2, Sgr(7) + "Every caller who signs up waits here until the members have voted."),
      FrameRow(2, Sgr(7) + "Enough " + Sgr(10) + "yes" + Sgr(7) +
                      " votes and the new user is validated with full access."),
      FrameRow(2, Sgr(7) + "Enough " + Sgr(12) + "no" + Sgr(7) +
                      " votes and the account is removed from the board."),
      FrameRow(2, Sgr(7) + "An " + Sgr(14) + "abstention" + Sgr(7) +
                      " counts as a vote but moves neither way."),
      FrameRow(2, Sgr(7) + "You vote once on each new user; your comments help the others."),
      FrameRow(2, Sgr(8) + "The sysop may also take a new user out of the queue by hand."),
      FrameBottom(2),
  });
}

std::string AddedScreen() {
  return Screen({
      std::string(kAnsiClear) + FrameTop(10),
      FrameCentred(10, 15, "You Are In The Queue"),
      FrameRule(10),
      FrameRow(10, Sgr(7) + "Welcome aboard, " + Sgr(14) + CtrlF('W') + Sgr(7) + "!"),
      FrameRow(10, Sgr(7) + "You have just been added to the new-user vote."),
      FrameRow(10, Sgr(7) + "The members will read your application and vote on it."),
      FrameRow(10, Sgr(7) + "Call again soon to see how the vote stands."),
      FrameBottom(10),
  });
}

// Sent line by line by the door itself, with the two-letter codes of the current entry.
std::string VoteCardScreen() {
  // The values come from the same Code helper as those of the prompt lines, while the colours come
  // from Sgr and not from bar codes.
  return Screen({
      std::string(kAnsiClear) + FrameTop(11),
      FrameCentred(11, 15, "New User Card"),
      FrameRule(11),
      FrameRow(11, Sgr(7) + "Name     : " + Sgr(14) + Code("NH")),
      FrameRow(11, Sgr(7) + "Votes    : " + Sgr(10) + Code("NY") + " yes" + Sgr(8) + ", " +
                       Sgr(12) + Code("NN") + " no" + Sgr(8) + ", " + Sgr(14) + Code("NA") +
                       " abstained"),
      FrameRow(11, Sgr(7) + "Voters   : " + Sgr(15) + Code("NM") + Sgr(7) + " so far"),
      FrameRow(11, Sgr(7) + "Comments : " + Sgr(15) + Code("NC")),
      FrameBottom(11),
  });
}

}  // namespace

// Both thresholds are 5, so five yes votes or five no votes decide a new user. The profile letter
// has to be a capital A to Z, or CheckDoorFiles reports it. The note is 30 characters long and so
// stays within the 35 that reach the user record. The demo BBS takes this configuration and
// changes only the thresholds.
VoteConfig DefaultVoteConfig() {
  VoteConfig config;
  config.NewUserLevel = 10;
  config.YesVotesNeeded = 5;
  config.NoVotesNeeded = 5;
  config.SysopLevel = 255;
  config.AllowAnswers = true;
  config.AllowComments = true;
  config.ValidationNote = std::string_view("Validated by the new-user vote");
  config.ProfileLetter = 'B';
  return config;
}

std::vector<std::string> DefaultPromptLines() {
  // Line 2 carries no codes: the pause prompt is erased by its stored length.
  return {
      "|12Sorry, your name is not in the user file. |07Please leave the sysop a note.",
      "Press any key to continue...",
      "|14Nobody is waiting for your vote right now. |07Thank you for looking!" + Code("CR"),
      "|11There are |15" + Code("NU") + "|11 new users waiting for your vote." + Code("CR"),
      "|03Vote on which new user |08(|151|08-|15" + Code("NU") + "|08, |15?|07 help|08, |15Q|07 quit|08)|03: |15",
      "|03Read |15" + Code("NH") + "|03's answers to the questionnaire? ",
      "|03Read the comments of other voters |08(|15" + Code("NC") + "|08)|03? ",
      "|03Your vote on |15" + Code("NH") + " |08(|10Y|02es|08, |12N|04o|08, |14A|06bstain|08)|03: ",
      "|03Leave a comment for the other voters? ",
      "|07Type your comment on one line, at most 60 characters:",
      "|08> |15",
      "|11You are already waiting in the vote, |15" + Code("NH") + "|11. Here is how it stands:",
      "|03Entering the voting booth...|07" + Code("CR"),
      "  |08[|15" + Code("NL") + "|08] |11" + Code("NI"),
      "|10Yes vote counted: |15" + Code("NH") + "|10 now has |15" + Code("NY") + "|10 yes and |15" + Code("NN") + "|10 no.",
      "|12No vote counted: |15" + Code("NH") + "|12 now has |15" + Code("NY") + "|12 yes and |15" + Code("NN") + "|12 no.",
      // The door shows this line before it counts the caller among the voters.
      "|14Abstention counted: |15" + Code("NM") + "|14 members had voted on |15" + Code("NH") + "|14 before you.",
      "    |14" + Code("CH") + "|08: |07" + Code("CS"),
      "|10" + Code("NH") + " has enough yes votes and is being validated!" + Code("PS"),
      "|12" + Code("NH") + " has enough no votes and is being removed." + Code("PS"),
      "|09Welcome to |15TVote|09, the new-user voting booth of this board.|07",
  };
}

// Builds all the contents anew at each call. Only welcome screen 1 is supplied, which is enough,
// since the door shows the numbered screens up to the first absent one and a sysop can add number
// 2 and on.
std::vector<DoorFile> DefaultDoorFiles() {
  return {
      {std::string(kConfigFileName), TvoteDat()},
      {std::string(kPromptFileName), TstringTxt()},
      {std::string(kTopMenuScreen), TopMenuScreen()},
      {std::string(kCommandMenuScreen), CommandMenuScreen()},
      {std::string(kInfoScreen), InfoScreen()},
      {std::string(kAddedScreen), AddedScreen()},
      {std::string(kVoteCardScreen), VoteCardScreen()},
      {WelcomeScreenName(1), WelcomeScreen()},
  };
}
