#pragma once
// The door's screen files: their names and the welcome screens' limit (which the sysop's tool
// writes and checks too), and how the door shows them.

#include <array>
#include <string>
#include <string_view>

struct VoteRun;

inline constexpr std::string_view kTopMenuScreen = "TOPMENU.ANS";      // above the ballot
inline constexpr std::string_view kCommandMenuScreen = "NUVMENU.ANS";  // the menu's choices (?)
inline constexpr std::string_view kInfoScreen = "NUVINFO.ANS";         // about the vote (|)
inline constexpr std::string_view kAddedScreen = "ADDEDNUV.ANS";       // a new user just queued
inline constexpr std::string_view kVoteCardScreen = "NUV3.ANS";        // the entry voted on, coded
// The screens every door directory holds, in the order the tool writes and checks them.
inline constexpr std::array kFixedScreens{kTopMenuScreen, kCommandMenuScreen, kInfoScreen,
                                          kAddedScreen, kVoteCardScreen};

inline constexpr int kWelcomeScreenLimit = 40;
// VOTEWELn.ANS, welcome screen n (1 to kWelcomeScreenLimit).
std::string WelcomeScreenName(int n);

// Shows a screen file through ShowFile; a missing file is reported by ShowFile itself.
void ShowScreen(std::string_view fileName);
// Shows the file only when it opens read/write; false (and nothing shown) otherwise.
bool ShowIfPresent(std::string_view fileName);
// VOTEWEL1.ANS, VOTEWEL2.ANS, ... up to the limit, stopping at the first absent one.
void ShowWelcome();
// NUV3.ANS, its codes from the run's CurrentRecord.
void ShowVoteCard(const VoteRun& run);
