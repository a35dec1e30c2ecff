#pragma once
// The bytes of a drop file as a BBS writes one for a call, in each form the door reads: for
// the demo's caller and for a sysop's test call.

#include <string>

#include "door/session/drop_forms.h"

struct DropCaller {
  std::string bbsName = "TVOTE TEST BBS";
  std::string sysopName = "Sysop";
  std::string name;       // the caller's full name, as USERS.DAT holds it
  std::string location;
  int userNumber = 0;     // the record in USERS.DAT
  int security = 0;
  int minutes = 60;
  int port = 1;           // 0 a local session, 1 to 4 COM1 to COM4
  int node = 1;
  int descriptor = 0;     // DOOR32.SYS's: the one a BBS, or socat, leaves the caller on
};

// DORINFO1.DEF's 12 lines, DOOR32.SYS's 11 (comm type 2, telnet on the descriptor, or 0 for a
// local session) or DOOR.SYS's 52, each ended by CR LF.
std::string DropFileText(DropForm form, const DropCaller& caller);
