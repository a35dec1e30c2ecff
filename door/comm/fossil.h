#pragma once
// The thin layer over the FOSSIL driver (platform/line/fossil_driver.h).

#include <cstdint>
#include <string_view>

void FossilActivate(uint8_t port);
bool FossilPresent();
uint8_t FossilReceive(uint8_t port);
bool FossilCharWaiting(uint8_t port);
bool CharWaiting();
bool CarrierPresent();
uint8_t LineStatus();
bool RoomToSend();
// The line has taken nothing of what waits to be sent for the send time-out.
bool SendTimedOut();
void SetFlowControl();
void SendByte(uint8_t ch);
// The bytes as SendByte sends them one by one, but handed to the driver a block at a time
// (function 19h), with the wait for room and the checks of the line once per block.
void SendBlock(std::string_view bytes);

// Tests: a shorter bound for SendByte's wait for room; 0 restores kFossilSendTimeoutMs.
void SetSendWaitLimitForTest(int ms);
