#pragma once
// The thin layer over the FOSSIL driver (platform/fossil_driver.h).

#include <cstdint>

void FossilActivate(uint8_t port);
bool FossilPresent();
uint8_t FossilReceive(uint8_t port);
bool FossilCharWaiting(uint8_t port);
bool CharWaiting();
bool CarrierPresent();
uint8_t LineStatus();
bool RoomToSend();
void SetFlowControl();
void SendByte(uint8_t ch);

// The bounded wait of SendByte for room in the transmit buffer.
constexpr int kSendWaitLimitMs = 60000;
// Tests: a shorter bound; 0 restores the normal one.
void SetSendWaitLimitForTest(int ms);
