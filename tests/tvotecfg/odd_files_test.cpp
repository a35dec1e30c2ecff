// Door files that are not files (a directory or a FIFO in their place) and names that are
// easily mistaken: every command ends with a message naming the file, never an abort or a
// wait, and check says what a sysop needs to know.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/tvotecfg/tool_process.h"

namespace {

// Puts a directory, a FIFO or a link to itself where a door file belongs, and requires the
// commands that need the file to fail with a message naming both the file and its kind. OddCases
// pairs files with kinds, SetUp makes the swap in a healthy BBS, and KindText supplies the words
// looked for in the output. A second group, on CfgNamesTest, covers names: a drop file that is
// absent, in another directory or spelled in other letters, and files whose names differ only in
// case.
enum class Kind { Directory, Fifo, LinkLoop };

// These words are looked for in the tool's output, so they must stay equal to its messages; they
// also describe a case when a test fails.
std::string KindText(Kind kind) {
  switch (kind) {
    case Kind::Directory: return "is a directory";
    case Kind::Fifo: return "is a FIFO";
    case Kind::LinkLoop: return "is a symbolic link loop";
  }
  return "";
}

struct OddCase {
  std::string file;  // relative to the door directory
  Kind kind;
};

// GoogleTest finds this through the namespace of OddCase, so it has to stay beside that type.
// Without it a failed case would be printed as raw bytes.
void PrintTo(const OddCase& odd, std::ostream* out) {
  *out << odd.file << " that " << KindText(odd.kind);
}

// Eleven files with three kinds each give 33 cases.
std::vector<OddCase> OddCases() {
  std::vector<OddCase> cases;
  for (const char* file : {"TVOTE.DAT", "TSTRING.TXT", "NUV3.ANS", "TOPMENU.ANS", "VOTEWEL1.ANS",
                           "TNUV.DAT", "RENEGADE.DAT", "DORINFO1.DEF", "DATA/USERS.DAT",
                           "DATA/USERS.IDX", "DATA/NEWUSER.ASW"}) {
    for (Kind kind : {Kind::Directory, Kind::Fifo, Kind::LinkLoop}) cases.push_back({file, kind});
  }
  return cases;
}

class CfgOddFileTest : public ::testing::TestWithParam<OddCase> {
 protected:
  void SetUp() override {
    LayOutHealthyBbs(bbs_);
    // The healthy BBS comes without a drop file, so one is written here to be replaced like the
    // other files.
    bbs_.WriteDorinfo(DorinfoFields{});
    const OddCase& odd = GetParam();
    const std::string path = bbs_.Path(odd.file);
    // The name must be free first: neither a directory, a FIFO nor a link can be made over an
    // existing file.
    std::filesystem::remove(path);
    if (odd.kind == Kind::Directory) {
      std::filesystem::create_directory(path);
    } else if (odd.kind == Kind::Fifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
      // The target is the link's own name without a directory, so it leads back to itself and
      // opening it can never reach a file.
      std::filesystem::create_symlink(std::filesystem::path(path).filename(), path);
    }
  }
  BbsFixture bbs_;
};

TEST_P(CfgOddFileTest, EveryCommandNamesTheFileAndEndsInTime) {
  const OddCase& odd = GetParam();
  const std::string name = std::filesystem::path(odd.file).filename().string();
  const std::string kind = KindText(odd.kind);
  // init writes only the door's own files. DATA/USERS.DAT is left out by its slash, RENEGADE.DAT
  // and the drop file by name, so init must succeed with those three kinds of file being odd.
  const bool initWritesIt = odd.file.find('/') == std::string::npos && name != "RENEGADE.DAT" &&
                            name != "DORINFO1.DEF";
  const struct {
    std::vector<std::string> args;
    bool fails;  // only when the command needs that file
  } commands[] = {
      {{"init", bbs_.Dir()}, initWritesIt},
      {{"check", "-d", bbs_.Dir()}, true},
      {{"check", "-d", bbs_.Dir(), "--repair"}, true},
      {{"show", "-d", bbs_.Dir()}, name == "TVOTE.DAT"},
      {{"set", "-d", bbs_.Dir(), "yes-votes=4"}, name == "TVOTE.DAT"},
      {{"queue", "-d", bbs_.Dir(), "show", "1"}, name == "TNUV.DAT"},
      {{"queue", "-d", bbs_.Dir(), "list"}, name == "TNUV.DAT"},
  };
  // The commands run in this order on one BBS. Those after check --repair still expect the same
  // failure, so the repair may not replace the odd file.
  for (const auto& command : commands) {
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // command that simply opened the file would hang.
    const ToolResult result = RunTool(command.args);
    const std::string said = command.args[0] + " " + command.args.back() + ":\n" + result.out + result.err;
    EXPECT_EQ(result.code, command.fails ? 1 : 0) << said;
    if (!command.fails) continue;
    const std::string text = result.out + result.err;
    EXPECT_NE(text.find(name), std::string::npos) << said;
    EXPECT_NE(text.find(kind), std::string::npos) << said;
    // The name is taken, only not by a file; calling it missing would send the sysop looking for
    // the wrong fault.
    EXPECT_EQ(text.find("is missing"), std::string::npos) << said;
    EXPECT_EQ(text.find(name + " (exists"), std::string::npos) << said;
  }
  const ToolResult repaired = RunTool({"check", "-d", bbs_.Dir(), "--repair"});
  // Only the first three letters must follow "left:", for instance "TVO" for TVOTE.DAT. Repair has
  // to say that it left the file alone and may not close with good news.
  EXPECT_NE(repaired.out.find("left:    " + name.substr(0, 3)), std::string::npos) << repaired.out;
  EXPECT_EQ(repaired.out.find("All is well"), std::string::npos) << repaired.out;
}

INSTANTIATE_TEST_SUITE_P(Files, CfgOddFileTest, ::testing::ValuesIn(OddCases()),
                         [](const auto& info) {
                           std::string name = info.param.file + (info.param.kind == Kind::Directory ? "Dir"
                                                                 : info.param.kind == Kind::Fifo    ? "Fifo"
                                                                                                    : "LinkLoop");
                           // GoogleTest accepts no dots or slashes in a test name: DATA/USERS.DAT
                           // as a FIFO becomes DATAUSERSDATFifo. The cast is needed because
                           // isalnum is undefined for negative char values.
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name;
                         });

class CfgNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { LayOutHealthyBbs(bbs_); }
  BbsFixture bbs_;
};

// Notes tell, but do not fail the check: the door works.
TEST_F(CfgNamesTest, MissingDropFileIsNormalBetweenCalls) {
  const ToolResult result = RunTool({"check", "-d", bbs_.Dir()});
  EXPECT_EQ(result.code, 0) << result.out;
  EXPECT_NE(result.out.find("note:    there is no DORINFO1.DEF in the door directory: that is "
                            "normal between calls"),
            std::string::npos) << result.out;
  bbs_.WriteDorinfo(DorinfoFields{});
  EXPECT_EQ(RunTool({"check", "-d", bbs_.Dir()}).out.find("there is no DORINFO1.DEF"),
            std::string::npos);
}

TEST_F(CfgNamesTest, DropFileIsLookedForWhereDoorDropfilePoints) {
  BbsFixture node;
  const ToolResult missing = RunTool({"check", "-d", bbs_.Dir()}, "/", {{"DOOR_DROPFILE", node.Dir()}});
  EXPECT_NE(missing.out.find("there is no DORINFO1.DEF in " + node.Dir()), std::string::npos) << missing.out;
  // A directory under the drop file's name, in the place the setting points to: check must now
  // fail and give that path, not the door directory's.
  std::filesystem::create_directory(node.Path("DORINFO1.DEF"));
  const ToolResult odd = RunTool({"check", "-d", bbs_.Dir()}, "/", {{"DOOR_DROPFILE", node.Dir()}});
  EXPECT_EQ(odd.code, 1);
  EXPECT_NE(odd.out.find("DORINFO1.DEF (" + node.Dir()), std::string::npos) << odd.out;
}

// DOOR_DROPFILE is looked up as the door looks it up, without regard to letter case: a node
// directory or drop file spelled otherwise on disk is the one the door reads.
TEST_F(CfgNamesTest, DropFileSettingIsLookedUpAsTheDoorDoes) {
  BbsFixture nodes;
  std::filesystem::create_directory(nodes.Path("node1"));
  DorinfoFields voter;
  voter.FirstName = "Vera";
  voter.LastName = "Voter";
  bbs_.WriteDorinfo(voter);
  const std::string dropFile = ReadFileBytes(bbs_.Path("DORINFO1.DEF"));
  // The file was written here only to get its bytes. It is removed so that a drop file found later
  // can only come from the setting.
  std::filesystem::remove(bbs_.Path("DORINFO1.DEF"));
  nodes.WriteFile("node1/dorinfo1.def", dropFile);
  nodes.WriteFile("node2.def", dropFile);
  std::filesystem::create_directory(nodes.Path("node3"));
  // A file that is found is named as it is on disk, node1/dorinfo1.def for NODE1; one that is not
  // found is named as the setting spells it. NODE3 does match the directory node3, but that is
  // empty.
  const struct {
    std::string setting;
    std::string note;  // what check says of the drop file it finds, or does not
  } cases[] = {
      {nodes.Path("NODE1"), "note:    " + nodes.Path("node1/dorinfo1.def") + " is read as"},
      {nodes.Path("Node1/DORINFO1.DEF"), "note:    " + nodes.Path("node1/dorinfo1.def") + " is read as"},
      {nodes.Path("NODE2.DEF"), "note:    " + nodes.Path("node2.def") + " is read as"},
      {nodes.Path("NODE3"), "note:    there is no DORINFO1.DEF in " + nodes.Path("NODE3") + ": "},
      {nodes.Path("NODE4.DEF"), "note:    there is no " + nodes.Path("NODE4.DEF") + ": "},
  };
  for (const auto& c : cases) {
    const ToolResult result = RunTool({"check", "-d", bbs_.Dir()}, "/", {{"DOOR_DROPFILE", c.setting}});
    EXPECT_EQ(result.code, 0) << c.setting << "\n" << result.out;
    EXPECT_NE(result.out.find(c.note), std::string::npos) << c.setting << "\n" << result.out;
  }
}

// Where the upper-case name exists, the door opens that one. Screen.ans and screen.ANS have no
// such twin, so neither is sure to win. The test needs a file system that tells letter case apart.
TEST_F(CfgNamesTest, NamesDifferingOnlyInCaseAreAWarning) {
  const struct {
    std::vector<std::string> names;
    std::string said;
  } cases[] = {
      {{"dorinfo1.def", "DORINFO1.DEF"},
       "warning: DORINFO1.DEF and dorinfo1.def differ only in letter case; the door opens "
       "DORINFO1.DEF, so the other is stale"},
      {{"Nuv3.ans"}, "warning: NUV3.ANS and Nuv3.ans differ only in letter case"},
      {{"tvote.dat", "Tvote.Dat"}, "warning: TVOTE.DAT, Tvote.Dat and tvote.dat differ"},
      {{"Screen.ans", "screen.ANS"}, "which one the door opens is left to chance"},
  };
  for (const auto& twins : cases) {
    // A new BBS for each case, so that twins from an earlier one add no warnings. The healthy
    // layout already holds NUV3.ANS and TVOTE.DAT, which is why one extra name makes a pair and
    // two make three.
    BbsFixture bbs;
    LayOutHealthyBbs(bbs);
    // The content is no valid file of its kind, so check may find other faults too; only the
    // warning is looked for, not the exit code.
    for (const std::string& name : twins.names) bbs.WriteFile(name, "x");
    const ToolResult result = RunTool({"check", "-d", bbs.Dir()});
    EXPECT_NE(result.out.find(twins.said), std::string::npos) << result.out;
  }
}

}  // namespace
