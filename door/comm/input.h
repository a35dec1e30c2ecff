#pragma once
// Keys, time limits and the prompt operations.

#include <cstdint>
#include <string>
#include <string_view>

void PollSession();
// The poll of a wait for output room (installed with SetOutputWaitPoll): PollSession, with the
// minutes counted as inactivity as in a wait for a key, and the count started again by a key
// that has come meanwhile. False, polling nothing, inside a poll.
bool PollWhileOutputWaits();
// The output wait poll once the run has ended: nothing is polled any more.
bool NoSessionPoll();
void MinuteTick();
uint8_t ReadRawKey();
uint8_t GetKey();
void SelectStatusPage(uint8_t page);
void GetLine(std::string& result, std::string_view echo, int upper, int maxLen);
std::string AskYesNo(std::string_view prompt, uint8_t fore);
