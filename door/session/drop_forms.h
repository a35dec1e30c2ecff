#pragma once
// The drop-file forms the door reads: DORINFO1.DEF, and the public DOOR32.SYS and DOOR.SYS,
// chosen by the file's name; each fills the same caller and BBS fields of the session.

#include <string_view>

#include "platform/files/dos_file.h"

enum class DropForm { Dorinfo, Door32Sys, DoorSys };

// The form of the drop file named `dosPath`: DOOR32.SYS or DOOR.SYS as its last part says in
// any letter case; any other name is DORINFO1.DEF.
DropForm DropFormOfName(std::string_view dosPath);
// "DORINFO1.DEF", "DOOR32.SYS" or "DOOR.SYS".
std::string_view DropFormName(DropForm form);
// The last part of a DOS path (after its last slash or backslash): the file's own name.
std::string_view LastPathPart(std::string_view dosPath);

struct DropFileRead {
  DropForm form = DropForm::Dorinfo;
  // Read as DORINFO1.DEF, the file plainly is a DOOR.SYS: more than 20 lines, or a port named
  // on line 1 and none on line 4.
  bool looksLikeDoorSys = false;
};

// Reads the open drop file named `dosPath` in the form its name says, closes it, and sets the
// session's caller and BBS fields; a field the form does not carry is left empty.
DropFileRead ReadDropFile(TextFile& file, std::string_view dosPath);
