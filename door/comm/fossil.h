#pragma once
// The thin layer over the FOSSIL driver (platform/line/fossil_driver.h) that the kit is handed.

#include <cstdint>
#include <string_view>

// What activating the FOSSIL for a port found.
struct FossilActivation {
  uint8_t initFn = 0;  // 1Ch, or 04h for a driver that does not answer 1Ch's probe
  bool found = false;  // the port answered with the FOSSIL signature
};
// Probes the driver (1Ch, then 04h) and activates the port; stores nothing.
FossilActivation ProbeAndActivatePort(uint8_t port);
// Activates the session's FOSSIL (none is needed locally) and keeps what was found.
void FossilActivate(uint8_t port);
// The check at the start of the run: activation, then the local console chosen now that the
// caller's line is known, and flow control switched on for a line without OUTBUFF.
bool FossilPresent();
uint8_t FossilReceive(uint8_t port);
bool FossilCharWaiting(uint8_t port);
bool CharWaiting();
// A key from the caller waits; a local session has no caller's keys.
bool CallerKeyWaiting();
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
