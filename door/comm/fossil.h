#pragma once
// The thin layer over the FOSSIL driver (platform/line/fossil_driver.h).

#include <cstdint>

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

// Tests: a shorter bound for SendByte's wait for room; 0 restores kFossilSendTimeoutMs.
void SetSendWaitLimitForTest(int ms);
