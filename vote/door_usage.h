/*
 * Holds the door's help as one compile-time text, which main writes to standard output before the
 * line, the console or the session is set up, and then ends with code 0.
 */
#pragma once
// What `tvote --help` prints: the parameters and the environment the door reads.

#include <string_view>

// The adjacent literals join into one, so each line needs its own \n. The view knows its length,
// without the closing zero byte, and main passes that length to fwrite. Nothing ties the text to
// the code that reads these parameters and variables, so a change there has to be repeated here by
// hand. Codes 2, 3 and 4 stand in both exit code lists, so the number alone does not tell which
// case occurred.
constexpr std::string_view kDoorUsage =
    "Usage: tvote [*]        run the door for the caller of the drop file, in the door\n"
    "                        directory (TVOTE.DAT, TSTRING.TXT, TNUV.DAT, the screens,\n"
    "                        DORINFO1.DEF, RENEGADE.DAT)\n"
    "       tvote --version  print the name and release\n"
    "       tvote --help     print this text\n"
    "Only the first parameter is read: exactly * lets a sysop remove queue entries by\n"
    "hand; anything else is ignored.\n"
    "\n"
    "Environment:\n"
    "  DOOR_DROPFILE=PATH   the node's drop file, or the directory that holds its\n"
    "                       DORINFO1.DEF (a DOOR32.SYS or DOOR.SYS is read as such)\n"
    "  DOOR_COMn=LINE       the caller's line of port COMn (n = 1 to 4): fd:N (an\n"
    "                       inherited descriptor), stdio, tcp:HOST:PORT, or a serial\n"
    "                       device path; unset, /dev/ttyS(n-1)\n"
    "  DOOR_TELNET=ON       the line is a raw telnet connection\n"
    "  DOOR_CHARSET=UTF-8   the caller's terminal speaks UTF-8\n"
    "  DOOR_NODE=NAME       the node's name in the decisions log TVOTE.LOG\n"
    "  DOOR_DRIVE_X=DIR     the host directory of DOS drive X: in RENEGADE.DAT's paths\n"
    "  OUTBUFF=ON           sending waits only when the transmit buffer is full\n"
    "  RASEM=DIR            a directory checked at start-up\n"
    "  KS_DEBUG=ON          a start-up trace in KS_DEBUG.LOG\n"
    "\n"
    "Exit codes: 0 an orderly end; 1 carrier lost, 2 time limit, 3 inactivity,\n"
    "4 no drop file, 6 RASEM, 7 the line took no output; 2, 3, 4, 5, 100 and 101 are\n"
    "also fatal file errors, told apart by their line on standard error.\n"
    "See tvote(1); the sysop's tool is tvotecfg(1).\n";
