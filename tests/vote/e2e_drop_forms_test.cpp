// The real door reading each drop-file form by its name: the caller's fields as the dialogue
// shows them, the line the form names (DOOR32.SYS's own descriptor, DOOR_COMn never asked),
// and the node the decisions log names for the call.

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tvotecfg/tool_process.h"
#include "vote_bbs.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// The welcome screen shows what the drop file gave: name, location, first name, ANSI and speed.
constexpr char kFieldsScreen[] = "F:\x06" "A|\x06" "B|\x06" "W|\x06" "X|\x0BR:F\r";

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kLineEnd;
  return text;
}

// DOOR32.SYS for Nick Newbie, a new user: comm type, descriptor, real name, handle,
// emulation and node as given.
std::string Door32(const std::string& comm, const std::string& descriptor,
                   const std::string& realName, const std::string& handle,
                   const std::string& emulation, const std::string& node) {
  return CrLfLines({comm, descriptor, "19200", "Test BBS 1.0", "3", realName, handle, "10", "45",
                    emulation, node});
}

// DOOR.SYS of `count` lines (52 or 31): port, node, full name, location, graphics, sysop, alias.
std::string DoorSys(int count, const std::string& port, const std::string& node,
                    const std::string& fullName, const std::string& graphics,
                    const std::string& alias) {
  std::vector<std::string> lines(static_cast<std::size_t>(count), "0");
  auto line = [&lines](int number) -> std::string& { return lines[static_cast<std::size_t>(number - 1)]; };
  line(1) = port;
  line(2) = "19200";
  line(4) = node;
  line(10) = fullName;
  line(11) = "Springfield";
  line(15) = "10";
  line(19) = "45";
  line(20) = graphics;
  if (count >= 36) {
    line(35) = "Sy Sop";
    line(36) = alias;
  }
  return CrLfLines(lines);
}

struct FormCase {
  const char* name;
  std::string dropFile;  // relative to the door directory; DOOR_DROPFILE names it
  std::string content;
  CallerLine line;
  Env env;
  std::string shown;  // the fields screen as the caller, or the local screen, sees it
  std::string node;
  bool telnet = false;  // the door opened telnet negotiation on the line
};

const FormCase kFormCases[] = {
    // DOOR_COM1 names no line that exists: DOOR32.SYS's descriptor is the line.
    {"Door32TelnetOnSocket", "DOOR32.SYS", Door32("2", "3", "Nicholas Real", "Nick Newbie", "1", "4"),
     CallerLine::Socket, {{"DOOR_COM1", "/nonexistent/tty"}},
     "F:Nick Newbie||Nick|YES|19200:F", "4", true},
    {"Door32TerminalOnPtyRealNameWhenNoHandle", "door32.sys",
     Door32("1", "3", "nick newbie", "", "0", ""), CallerLine::PtyFd,
     {{"DOOR_COM1", "/nonexistent/tty"}}, "F:Nick Newbie||Nick|NO|19200:F", "COM1"},
    {"Door32Local", "node7/Door32.Sys", Door32("0", "3", "", "Nick Newbie", "1", "7"),
     CallerLine::None, {}, "F:Nick Newbie||Nick|YES|19200:F", "7"},
    {"DoorSys52AliasIsTheName", "DOOR.SYS", DoorSys(52, "COM1:", "4", "Nicholas Real", "GR", "nick newbie"),
     CallerLine::Socket, {}, "F:Nick Newbie|Springfield|Nick|YES|19200:F", "4"},
    {"DoorSys31FullNameWithoutAlias", "nodes/door.sys", DoorSys(31, "COM1:", "2", "Nick Newbie", "NG", ""),
     CallerLine::Socket, {}, "F:Nick Newbie|Springfield|Nick|NO|19200:F", "2"},
    {"DoorSysCom0IsLocal", "DOOR.SYS", DoorSys(52, "COM0:", "3", "Nick Newbie", "GR", ""),
     CallerLine::None, {}, "F:Nick Newbie|Springfield|Nick|YES|19200:F", "3"},
    // DOOR_NODE names the node before the drop file's number and the port.
    {"DoorNodeBeforeTheDropFilesNumber", "DOOR32.SYS", Door32("2", "3", "", "Nick Newbie", "1", "4"),
     CallerLine::Socket, {{"DOOR_NODE", "12"}}, "F:Nick Newbie||Nick|YES|19200:F", "12", true},
    {"DoorNodeKeepsLettersAndDigits", "DORINFO1.DEF",
     CrLfLines({"BBS", "Sy", "Sop", "COM1", "19200 BAUD,N,8,1", "0", "Nick", "Newbie",
                "Springfield", "1", "10", "45"}),
     CallerLine::Socket, {{"DOOR_NODE", "tn-3 (east)"}},
     "F:Nick Newbie|Springfield|Nick|YES|19200:F", "tn3east"},
};

class DropFormRun : public ::testing::TestWithParam<FormCase> {};

TEST_P(DropFormRun, FillsTheCallersFieldsOpensItsLineAndNamesTheNode) {
  const FormCase& c = GetParam();
  VoteBbs bbs;
  ASSERT_EQ(unlink(bbs.Path("DORINFO1.DEF").c_str()), 0);
  bbs.WriteFile(c.dropFile, c.content);
  bbs.WriteFile("VOTEWEL1.ANS", kFieldsScreen);
  DoorProcessOptions options = bbs.Door();
  options.line = c.line;
  options.env = c.env;
  options.env.emplace_back("DOOR_DROPFILE", c.dropFile);
  DoorProcess door(options);
  const bool local = c.line == CallerLine::None;
  if (local) {
    ASSERT_TRUE(WaitForOutput(door, "P2", kDoorTimeoutMs)) << door.StdoutText() << door.StderrText();
    door.SendLocalKeys("x");
  } else {
    ASSERT_TRUE(Contains(door.ReadUntil("P2", kDoorTimeoutMs), "P2")) << door.StderrText();
    door.Send("x");
  }
  ASSERT_EQ(door.Wait(kDoorTimeoutMs), 0) << door.StderrText();
  door.ReadFor(100);
  const std::string seen = local ? door.StdoutText() : door.Received();
  EXPECT_TRUE(Contains(seen, c.shown)) << seen;
  EXPECT_EQ(Contains(door.Received(), "\xff\xfb\x01"), c.telnet);  // IAC WILL ECHO
  EXPECT_EQ(door.StderrText(), "");
  EXPECT_TRUE(Contains(bbs.ReadFile("TVOTE.LOG"), " node=" + c.node + " queued user=3 "))
      << bbs.ReadFile("TVOTE.LOG");
}

INSTANTIATE_TEST_SUITE_P(Forms, DropFormRun, ::testing::ValuesIn(kFormCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DropFormLine, ADoor32DescriptorNotHandedOverIsAMissingLineNamed) {
  VoteBbs bbs;
  bbs.WriteFile("DOOR32.SYS", Door32("2", "9", "", "Nick Newbie", "1", "4"));
  DoorProcessOptions options = bbs.Door();
  options.line = CallerLine::None;
  options.env = {{"DOOR_DROPFILE", "DOOR32.SYS"}, {"DOOR_COM1", "fd:0"}};
  DoorProcess door(options);
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0);
  EXPECT_TRUE(Contains(door.StdoutText(), "Fossil not detected")) << door.StdoutText();
  EXPECT_EQ(door.StderrText(), "tvote: DOOR32.SYS line 2 (fd:9): descriptor 9 is not open\n");
}

// A file read as DORINFO1.DEF is read as before; one that plainly is a DOOR.SYS is named so.
TEST(DropFormLooksLike, AnotherFormReadAsDorinfoIsNamedOnStandardError) {
  struct Case {
    const char* what;
    std::string content;
    bool looksLikeDoorSys;
  };
  const std::vector<Case> cases = {
      {"a 52-line DOOR.SYS", DoorSys(52, "COM1:", "4", "Vera Voter", "GR", ""), true},
      {"a port on line 1, none on line 4",
       CrLfLines({"COM1:", "19200", "8", "1", "x", "0", "Vera", "Voter", "", "1", "50", "45"}), true},
      {"a DORINFO1.DEF", CrLfLines({"BBS", "Sy", "Sop", "COM1", "19200 BAUD,N,8,1", "0", "Vera",
                                    "Voter", "Springfield", "1", "50", "45"}), false},
  };
  for (const Case& c : cases) {
    VoteBbs bbs;
    bbs.WriteFile("drop.def", c.content);
    DoorProcessOptions options = bbs.Door();
    options.env = {{"DOOR_DROPFILE", "drop.def"}};
    DoorProcess door(options);
    // Read as DORINFO1.DEF, the file makes a run of some kind: it ends by itself or shows a
    // prompt line (the report comes before either).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDoorTimeoutMs);
    while (door.Running() && !Contains(door.StdoutText(), "P") &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (door.Running()) door.Signal(SIGHUP);
    door.Wait(kDoorTimeoutMs);
    const std::string err = door.StderrText();
    const std::string line = "/drop.def looks like a DOOR.SYS; name it DOOR.SYS to have it read so\n";
    EXPECT_EQ(err.starts_with("tvote: /") && err.ends_with(line), c.looksLikeDoorSys)
        << c.what << ": " << err;
  }
}

}  // namespace
