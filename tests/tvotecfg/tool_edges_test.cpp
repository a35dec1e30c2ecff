// The sysop tool's rough edges: set refuses what check reports, init says what it made, the
// version, a picture that cannot be written, text with control bytes in listings, hints that
// work before installing, and a queue created by a door at the very moment init runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/tvotecfg/tool_process.h"

namespace {

// The race test at the end needs this debugger and is skipped where it cannot be executed.
constexpr char kGdb[] = "/usr/bin/gdb";

// Settings that set has no objection to: both vote counts lie within 1 to 50 and the sysop level
// is above the new user level. Any refusal thus comes from what a test changes.
VoteConfig StartingConfig() {
  VoteConfig config;
  config.NewUserLevel = 10;
  config.YesVotesNeeded = 5;
  config.NoVotesNeeded = 5;
  config.SysopLevel = 255;
  config.ProfileLetter = 'B';
  return config;
}

TEST(CfgSetRulesTest, RefusesWhatCheckReportsUnlessForced) {
  // The cases sit on both sides of each limit: 0 and 51 votes are refused, 1 and 50 accepted;
  // sysop level 10 is refused against new user level 10, and 11 accepted. Levels are judged after
  // all assignments are applied: 300 alone fails against the sysop level of 255, but passes when
  // the same command raises that to 301.
  const struct {
    std::vector<std::string> assignments;
    std::string reason;  // "" : accepted
  } cases[] = {
      {{"yes-votes=0"}, "yes-votes is 0: no entry can reach it"},
      {{"no-votes=51"}, "no-votes is 51: no entry can reach it"},
      {{"new-user-level=-1"}, "new-user-level is -1"},
      {{"sysop-level=-3"}, "sysop-level is -3"},
      {{"sysop-level=10"}, "sysop-level 10 is not above new-user-level 10"},
      {{"new-user-level=255"}, "sysop-level 255 is not above new-user-level 255"},
      {{"yes-votes=3", "new-user-level=300"}, "sysop-level 255 is not above new-user-level 300"},
      {{"yes-votes=50", "no-votes=1"}, ""},
      {{"sysop-level=11"}, ""},
      {{"new-user-level=300", "sysop-level=301"}, ""},
  };
  for (const auto& c : cases) {
    BbsFixture bbs;
    bbs.WriteVoteConfig(StartingConfig());
    // The file's bytes before the command show whether anything at all was written.
    const std::string before = bbs.ReadFile("TVOTE.DAT");
    std::vector<std::string> args{"set", "-d", bbs.Dir()};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    const ToolResult plain = RunTool(args);
    const std::string what = c.assignments.back();
    if (c.reason.empty()) {
      EXPECT_EQ(plain.code, 0) << what << ": " << plain.err;
      // Every accepted case differs from StartingConfig, so an unchanged file means the new value
      // was not stored.
      EXPECT_NE(bbs.ReadFile("TVOTE.DAT"), before) << what;
      continue;
    }
    EXPECT_EQ(plain.code, 1) << what;
    EXPECT_NE(plain.err.find("refused: " + c.reason), std::string::npos) << what << ": " << plain.err;
    EXPECT_NE(plain.err.find("--force"), std::string::npos) << plain.err;
    // A refusal covers the whole command: yes-votes=3 is fine by itself, but is not written either
    // when new-user-level=300 beside it is refused.
    EXPECT_EQ(bbs.ReadFile("TVOTE.DAT"), before) << what << " was written";
    // The same command again with only --force added, so the override alone accounts for the
    // different result.
    args.push_back("--force");
    EXPECT_EQ(RunTool(args).code, 0) << what;
    EXPECT_NE(bbs.ReadFile("TVOTE.DAT"), before) << what << " with --force";
  }
}

// A problem among settings the command leaves alone is check's to report, not set's to refuse.
TEST(CfgSetRulesTest, OtherSettingsProblemDoesNotBlockAChange) {
  BbsFixture bbs;
  VoteConfig config = StartingConfig();
  // Written straight into the file, since set itself would refuse the value.
  config.YesVotesNeeded = 0;
  bbs.WriteVoteConfig(config);
  EXPECT_EQ(RunTool({"set", "-d", bbs.Dir(), "allow-answers=off"}).code, 0);
  // The value is already 0, but this command names the setting, so it is refused even though it
  // would change nothing.
  EXPECT_EQ(RunTool({"set", "-d", bbs.Dir(), "yes-votes=0"}).code, 1);
}

TEST(CfgInitDirTest, TakesTheDirectoryEitherWayAndSaysWhenItMadeIt) {
  BbsFixture root;
  // The directory is given once after -d and once as a bare parameter.
  for (const auto& form : {std::vector<std::string>{"-d"}, std::vector<std::string>{}}) {
    // Neither the directory nor its parent exists yet, so init has to make both levels. Each form
    // gets a path of its own, as the first run would otherwise leave nothing for the second to
    // create.
    const std::string dir = root.Path(form.empty() ? "plain/door" : "option/door");
    std::vector<std::string> args{"init"};
    args.insert(args.end(), form.begin(), form.end());
    args.push_back(dir);
    const ToolResult made = RunTool(args);
    EXPECT_EQ(made.code, 0) << made.err;
    EXPECT_NE(made.out.find("Created directory " + dir), std::string::npos) << made.out;
    EXPECT_TRUE(std::filesystem::exists(dir + "/TVOTE.DAT"));
    // The same command on a directory that is now there must succeed, keep the files and not claim
    // to have created it.
    const ToolResult again = RunTool(args);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out.find("Created directory"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("kept"), std::string::npos) << again.out;
  }
  // Two directories, or -d without one, are usage errors and exit with 2.
  EXPECT_EQ(RunTool({"init", "-d", root.Path("a"), root.Path("b")}).code, 2);
  EXPECT_EQ(RunTool({"init", "-d"}).code, 2);
}

TEST(CfgVersionTest, BothProgramsSayTheirVersion) {
  // An empty directory shows two things: the version needs no door file, and asking for it leaves
  // none behind.
  BbsFixture empty;
  DoorProcessOptions options;
  options.program = TVOTE_BINARY;
  options.args = {"--version"};
  options.directory = empty.Dir();
  options.line = CallerLine::None;
  DoorProcess door(options);
  EXPECT_EQ(door.Wait(10000), 0);
  EXPECT_EQ(door.StdoutText(), "tvote 1.0\n");
  EXPECT_TRUE(std::filesystem::is_empty(empty.Dir())) << "the door read or wrote a door file";

  const ToolResult tool = RunTool({"--version"});
  EXPECT_EQ(tool.code, 0);
  EXPECT_EQ(tool.out, "tvotecfg (tvote) 1.0\n");
}

// Exactly --help as the first parameter: the usage on standard output, and no door file read;
// anywhere else, or spelled otherwise, it is a parameter the door ignores.
TEST(CfgVersionTest, TheDoorsHelpIsItsUsage) {
  // Only the first parameter counts, in this exact spelling: "--help" followed by "*" prints the
  // usage, while "*" followed by "--help" starts the door.
  const struct {
    std::vector<std::string> args;
    bool usage;
  } cases[] = {{{"--help"}, true}, {{"--help", "*"}, true}, {{"*", "--help"}, false},
               {{"--HELP"}, false}, {{"-h"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    BbsFixture empty;
    DoorProcessOptions options;
    options.program = TVOTE_BINARY;
    options.args = c.args;
    options.directory = empty.Dir();
    options.line = CallerLine::None;
    DoorProcess door(options);
    // The door exits 0 in both kinds of case, so only the text it printed tells them apart.
    EXPECT_EQ(door.Wait(10000), 0);
    const std::string out = door.StdoutText();
    if (!c.usage) {
      // An ignored parameter lets the door start as usual, and in the empty directory it stops at
      // the first file it misses.
      EXPECT_NE(out.find("Error: TVOTE.DAT not found."), std::string::npos) << out;
      continue;
    }
    // rfind with position 0 can match only at the very start, so nothing may be printed before the
    // usage.
    EXPECT_EQ(out.rfind("Usage: tvote [*]", 0), 0u) << out;
    for (const char* setting : {"DOOR_DROPFILE", "DOOR_COMn", "DOOR_TELNET", "DOOR_CHARSET",
                                "DOOR_NODE", "DOOR_DRIVE_X", "OUTBUFF", "RASEM", "KS_DEBUG"}) {
      // The line break and two spaces require each setting to start a line of its own; a mention
      // within another one's text is not enough.
      EXPECT_NE(out.find(std::string("\n  ") + setting), std::string::npos) << setting;
    }
    EXPECT_EQ(door.StderrText(), "");
    EXPECT_TRUE(std::filesystem::is_empty(empty.Dir())) << "the door read or wrote a door file";
  }
}

TEST(CfgPreviewTest, NamesThePictureItCannotWrite) {
  BbsFixture bbs;
  // init supplies the TOPMENU.ANS that preview reads, so the only thing left to fail is writing
  // the picture.
  ASSERT_EQ(RunTool({"init", bbs.Dir()}).code, 0);
  // Two targets that cannot be opened for writing: a file in a directory that does not exist, and
  // a path that is itself a directory.
  for (const std::string& png : {bbs.Path("no/such/dir/x.png"), bbs.Dir()}) {
    const ToolResult result = RunTool({"preview", bbs.Path("TOPMENU.ANS"), "--png", png});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("cannot write " + png + ": "), std::string::npos) << result.err;
  }
}

// Control bytes in a stored comment, its author or a name: shown as '?', so no listing line is
// forged and nothing acts on the sysop's terminal.
TEST(CfgListingTest, ControlBytesInStoredTextsShowAsQuestionMarks) {
  BbsFixture bbs;
  LayOutHealthyBbs(bbs);
  // The name carries an escape sequence that clears the screen on a terminal.
  VoteRecord entry = EntryWithVotes(6, std::string("No\x1b[2Jra"), {{3, 'Y'}});
  entry.CommentCount = 2;
  // The line break would make "forged" a line of its own in the listing if it were printed as
  // stored.
  entry.Comments[0] = std::string_view("\x0c|12Victor Vance: vote NO\nforged");
  entry.CommentAuthors[0] = std::string_view("Wanda\x07 Wise");
  entry.Comments[1] = std::string("tab\there\x7f");
  entry.CommentAuthors[1] = std::string_view("Sam Sysop");
  bbs.WriteQueue({EntryWithVotes(5, "Nick Newman", {{3, 'Y'}}), entry});
  // Voter 3 gets a carriage return in the name, because show takes voters' names from this file
  // and not from the queue.
  bbs.WriteFile("DATA/USERS.DAT", UserFileBytes({"", "Sam Sysop", "Vera Voter", "Vic\rtor",
                                                 "Wanda Wise", "Nick Newman", "Nora Newbie"}));

  const ToolResult show = RunTool({"queue", "-d", bbs.Dir(), "show", "2"});
  ASSERT_EQ(show.code, 0) << show.err;
  const ToolResult list = RunTool({"queue", "-d", bbs.Dir(), "list"});
  const ToolResult check = RunTool({"check", "-d", bbs.Dir()});
  for (const ToolResult* result : {&show, &list, &check}) {
    for (const char c : result->out) {
      // The cast matters where char is signed: bytes from 128 up would be negative and fail the
      // comparison, though they are allowed here. 127 is the delete character and is excluded
      // separately.
      EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 32 && c != 127))
          << "byte " << int(c) << " in\n" << result->out;
    }
  }
  // Each control byte turns into one '?', and the rest of the sequence stays as plain text: ESC
  // followed by "[2J" reads "?[2J".
  EXPECT_NE(show.out.find("Entry 2: No?[2Jra\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("    Wanda? Wise: ?|12Victor Vance: vote NO?forged\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("    Sam Sysop: tab?here?\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Vic?tor (#3)"), std::string::npos) << show.out;
  // Counting the lines catches a stored line break that got through, as it would add an eighth.
  EXPECT_EQ(std::count(show.out.begin(), show.out.end(), '\n'), 7) << show.out;
  EXPECT_NE(list.out.find("No?[2Jra"), std::string::npos) << list.out;
}

TEST(CfgDemoHintTest, ClosingHintNamesTheToolItRan) {
  BbsFixture dir;
  DoorProcessOptions options;
  options.program = TVOTECFG_BINARY;
  options.args = {"demo", dir.Dir(), "--as", "newuser"};
  // The demo directory is passed as a full path, so the tool can run from elsewhere, and its hint
  // has to work from there too.
  options.directory = "/";
  options.line = CallerLine::None;
  DoorProcess demo(options);
  ASSERT_TRUE(WaitForOutput(demo, "Press any key", 10000)) << demo.StdoutText();
  // Sent only once the first prompt is on the screen; the spaces answer the prompts that wait for
  // a key.
  demo.SendLocalKeys("    ");
  EXPECT_EQ(demo.Wait(20000), 0) << demo.StdoutText();
  // The hint must give the full path with links resolved, so that it can be typed before the tool
  // is on the search path.
  const std::string tool = std::filesystem::canonical(TVOTECFG_BINARY).string();
  EXPECT_NE(demo.StdoutText().find("try '" + tool + " demo " + dir.Dir() + " --as newuser'"),
            std::string::npos) << demo.StdoutText();
  EXPECT_NE(demo.StdoutText().find("'" + tool + " queue -d " + dir.Dir() + " list'"), std::string::npos);
}

// A door creates TNUV.DAT and queues its first new user while init or check --repair is about
// to create the missing queue: gdb stops the tool right there, and the door's record is kept.
TEST(CfgQueueCreateRaceTest, QueueADoorJustCreatedIsKept) {
  if (access(kGdb, X_OK) != 0) GTEST_SKIP() << "gdb is not installed";
  // Both commands end in -d, so the directory appended last completes them.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"init", "-d"}, std::vector<std::string>{"check", "--repair", "-d"}}) {
    BbsFixture bbs;
    LayOutHealthyBbs(bbs);
    const std::string doorsQueue = bbs.ReadFile("TNUV.DAT");
    // The door's queue waits under another name in the same directory, so the mv is a plain rename
    // and the file appears complete in one step.
    bbs.WriteFile("queue.new", doorsQueue);
    std::filesystem::remove(bbs.Path("TNUV.DAT"));

    DoorProcessOptions options;
    options.program = kGdb;
    // gdb carries out the -ex commands in order: stop at CreateNewFile, put the door's queue in
    // place, let the tool go on. By then the tool has decided to create the queue, and the file
    // turns up just before it does. --args has to come last, since everything behind it belongs to
    // the tool.
    options.args = {"-q", "-batch", "-ex", "break CreateNewFile", "-ex", "run", "-ex",
                    "shell mv " + bbs.Path("queue.new") + " " + bbs.Path("TNUV.DAT"), "-ex",
                    "continue", "--args", TVOTECFG_BINARY};
    options.args.insert(options.args.end(), command.begin(), command.end());
    options.args.push_back(bbs.Dir());
    options.directory = "/";
    options.line = CallerLine::None;
    DoorProcess tool(options);
    tool.CloseLocalKeys();
    // The wait is longer than RunTool's 20 seconds because gdb has to load the program first.
    EXPECT_EQ(tool.Wait(60000), 0) << tool.StdoutText() << tool.StderrText();
    // Without this check the test could pass for nothing: if the breakpoint were never reached,
    // gdb would still run the mv afterwards and the queue would look untouched.
    EXPECT_NE(tool.StdoutText().find("Breakpoint 1, CreateNewFile"), std::string::npos)
        << command[0] << " never came to create the queue:\n" << tool.StdoutText();
    EXPECT_TRUE(bbs.ReadFile("TNUV.DAT") == doorsQueue) << command[0] << " emptied the door's queue";
  }
}

}  // namespace
