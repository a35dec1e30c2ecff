// DOOR32.SYS and DOOR.SYS read into the session by the start-up's drop-file driver, chosen by
// the file's name: every caller and BBS field, the fields a form does not carry left empty.

#include "door/session/drop_forms.h"

#include <optional>
#include <string>
#include <vector>

#include "door/session/door_session.h"
#include "door/session/start_up.h"
#include "session/session_test.h"

namespace {

using Lines = std::vector<std::string>;

std::string CrLf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The tables fill this by position, so the order of the members must not change without them.
struct Fields {
  std::string UserName, FirstName, LastName, Location, BaudText;
  std::string SysopName, SysopFirst, SysopLast;
  bool LocalMode = true;
  int ComPort = 0;
  int AnsiGraphics = 0;
  int Security = 0;
  int TimeLeft = 0;
  int NodeNumber = 0;
  // Empty when the file hands over no open line, as in a local session or DOOR.SYS.
  std::optional<HandedLine> line;
};

// The blanks around the first, seventh and last lines check that values are trimmed before use.
// The second line is the descriptor that is handed over.
Lines Door32Base() {
  return {" 2 ", "5", "57600", "Mystic BBS 1.12", "17", "Vera Real", " vera VOTER ", "50", "45",
          "1", " 3 "};
}

Lines DoorSysBase() {
  Lines lines(52, "x");
  lines[0] = "COM2:";
  lines[1] = "115200";
  lines[3] = "6";
  lines[9] = "Vera Real";
  lines[10] = " Springfield, IL ";
  lines[14] = "50";
  lines[18] = "45";
  lines[19] = "GR";
  lines[34] = "sam SYSOP";
  lines[35] = "Vera Voter";
  return lines;
}

Lines FirstLines(Lines lines, std::size_t count) {
  lines.resize(count);
  return lines;
}

struct FormCase {
  const char* name;
  const char* fileName;
  Lines lines;
  Fields expect;
};

// The number counts from 1, as the lines of the form do, so 20 changes lines[19].
Lines With(Lines lines, std::size_t number, std::string value) {
  lines[number - 1] = std::move(value);
  return lines;
}

const Fields kDoor32Fields{"Vera Voter", "vera", "VOTER", "", "57600 BAUD,N,8,1", "", "", "",
                           false, 0, 1, 50, 45, 3, HandedLine{5, true}};
const Fields kDoorSysFields{"Vera Voter", "Vera", "Voter", "Springfield, IL", "115200 BAUD,N,8,1",
                            "Sam Sysop", "sam", "SYSOP", false, 1, 1, 50, 45, 6, std::nullopt};

// A plain function pointer is enough because the edits capture nothing. They change a copy, so the
// shared expectation stays as it is for the next case.
Fields Door32Fields(void (*edit)(Fields&)) {
  Fields f = kDoor32Fields;
  edit(f);
  return f;
}
Fields DoorSysFields(void (*edit)(Fields&)) {
  Fields f = kDoorSysFields;
  edit(f);
  return f;
}

// Must stay below the two expected records: objects in one file are set up from top to bottom, and
// these entries copy them.
const FormCase kCases[] = {
    {"Door32Telnet", "DOOR32.SYS", Door32Base(), kDoor32Fields},
    {"Door32NameInAnyCase", "door32.Sys", Door32Base(), kDoor32Fields},
    {"Door32Terminal", "DOOR32.SYS", With(Door32Base(), 1, "1"),
     Door32Fields([](Fields& f) { f.line = HandedLine{5, false}; })},
    {"Door32Local", "DOOR32.SYS", With(Door32Base(), 1, "0"),
     Door32Fields([](Fields& f) { f.LocalMode = true; f.line.reset(); })},
    {"Door32UnknownCommTypeIsLocal", "DOOR32.SYS", With(Door32Base(), 1, "3"),
     Door32Fields([](Fields& f) { f.LocalMode = true; f.line.reset(); })},
    {"Door32RealNameWhenNoHandle", "DOOR32.SYS", With(Door32Base(), 7, ""),
     Door32Fields([](Fields& f) { f.UserName = "Vera Real"; f.FirstName = "Vera"; f.LastName = "Real"; })},
    {"Door32EmulationZeroIsNoAnsi", "DOOR32.SYS", With(Door32Base(), 10, "0"),
     Door32Fields([](Fields& f) { f.AnsiGraphics = 0; })},
    {"Door32AnyOtherEmulationIsAnsi", "DOOR32.SYS", With(Door32Base(), 10, "4"), kDoor32Fields},
    {"Door32ShortFileLeavesTheRestEmpty", "DOOR32.SYS", Lines{"2", "5", "", "", "", "", "Vera Voter"},
     Door32Fields([](Fields& f) {
       // The file stops after the handle, so the later fields are 0. The empty speed line gives an
       // empty baud text and not a bare " BAUD,N,8,1", and the line from the first two entries is
       // still handed over.
       f.FirstName = "Vera"; f.LastName = "Voter"; f.BaudText = ""; f.AnsiGraphics = 0;
       f.Security = 0; f.TimeLeft = 0; f.NodeNumber = 0;
     })},
    {"DoorSys52", "DOOR.SYS", DoorSysBase(), kDoorSysFields},
    {"DoorSys31FullNameWithoutAlias", "door.sys", FirstLines(DoorSysBase(), 31),
     DoorSysFields([](Fields& f) {
       f.UserName = "Vera Real"; f.LastName = "Real"; f.SysopName = ""; f.SysopFirst = ""; f.SysopLast = "";
     })},
    {"DoorSysCom0IsLocal", "DOOR.SYS", With(DoorSysBase(), 1, "COM0:"),
     DoorSysFields([](Fields& f) { f.LocalMode = true; f.ComPort = 0; })},
    {"DoorSysNoGraphics", "DOOR.SYS", With(DoorSysBase(), 20, "NG"),
     DoorSysFields([](Fields& f) { f.AnsiGraphics = 0; })},
    // Only the whole last part names a form: this one is read as DORINFO1.DEF, whose empty
    // graphics line means ANSI.
    {"AnyOtherNameIsDorinfo", "DOOR32.SYS.BAK", Lines{},
     Fields{"", "", "", "", "", "", "", "", true, 0, 1, 0, 0, 0, std::nullopt}},
};

class DropFormTest : public SessionTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(DropFormTest, SetsTheSessionFields) {
  const FormCase& c = GetParam();
  WriteFileBytes(Path(c.fileName), CrLf(c.lines));
  // The variable names the file for the driver, so it has to be set before GetDorinfo runs.
  SetEnv("DOOR_DROPFILE", Path(c.fileName));
  ASSERT_EQ(RunKit(GetDorinfo), 0);
  const Fields& f = c.expect;
  // Neither public form carries the BBS's name.
  EXPECT_EQ(Session.BbsName.str(), "");
  EXPECT_EQ(Session.UserName.str(), f.UserName);
  EXPECT_EQ(Session.FirstName.str(), f.FirstName);
  EXPECT_EQ(Session.LastName.str(), f.LastName);
  EXPECT_EQ(Session.Location.str(), f.Location);
  EXPECT_EQ(Session.BaudText.str(), f.BaudText);
  EXPECT_EQ(Session.SysopName.str(), f.SysopName);
  EXPECT_EQ(Session.SysopFirst.str(), f.SysopFirst);
  EXPECT_EQ(Session.SysopLast.str(), f.SysopLast);
  EXPECT_EQ(Session.LocalMode, f.LocalMode);
  EXPECT_EQ(Session.ComPort, f.ComPort);
  EXPECT_EQ(Session.AnsiGraphics, f.AnsiGraphics);
  EXPECT_EQ(Session.Security, f.Security);
  EXPECT_EQ(Session.TimeLeft, f.TimeLeft);
  EXPECT_EQ(Session.NodeNumber, f.NodeNumber);
  // Stops on a mismatch, so the descriptor below is not read from an empty optional.
  ASSERT_EQ(Session.DropFileLine.has_value(), f.line.has_value());
  if (f.line) {
    EXPECT_EQ(Session.DropFileLine->descriptor, f.line->descriptor);
    EXPECT_EQ(Session.DropFileLine->telnet, f.line->telnet);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DropFormTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
