// Door files that are missing, are not regular files, or are spelt twice in different letter
// case, and a queue that cannot grow: the real door ends with each file's own message and exit
// code and a line on standard error that says which file and where, never hangs, and leaves
// the queue in whole records.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

// Resolves symbolic links in the directory, because the standard-error lines checked below name
// its absolute real path. With a null buffer realpath allocates the result, so it is freed here;
// if resolving fails the name comes back as given, and freeing null does nothing.
std::string RealDir(const std::string& dir) {
  char* real = realpath(dir.c_str(), nullptr);
  std::string result = real != nullptr ? real : dir;
  free(real);
  return result;
}

// One door file and what the door must do when something else stands in its place. The test runs
// prepare before it swaps the file and before the door starts, so prepare may write that same file
// or change the door's environment.
struct FileCase {
  const char* name;
  const char* file;  // relative to the door directory
  std::function<void(VoteBbs&, DoorProcessOptions&)> prepare;
  std::string keys;  // typed once the greeting's pause is there; empty: nothing typed
  int exitCode;
  std::string localText;     // on the local console
  // Spelt as the door prints it, so DATA/USERS.DAT appears here with a backslash. Empty means that
  // standard error must stay empty.
  std::string errorName;     // the name in the standard-error line
  bool setupLine;            // a setup file's line ("; looked for in DIR") or a fatal error's
};

// googletest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would dump the struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// What is put in the file's place. The problem text is what must follow "access denied: " in the
// error line.
struct FileKind {
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* problem;
};

// Opening a FIFO for reading normally blocks until a writer appears, and this one has none, so a
// door that simply opened it would hang.
const FileKind kFifo{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                     "a FIFO, not a regular file"};
const FileKind kDirectory{"Directory",
                          [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); },
                          "a directory, not a regular file"};

void PrintTo(const FileKind& k, std::ostream* os) { *os << k.name; }

// Rows with nothing to prepare still need a callable, since the test calls prepare unconditionally
// and an empty std::function would throw.
void NoChange(VoteBbs&, DoorProcessOptions&) {}

// A new user is queued right after the greeting, without the menu, so the door goes to TNUV.DAT by
// another path than for a voter: exit code 5 here, prompt P3 and exit code 0 there.
void NewbieCalls(VoteBbs& bbs, DoorProcessOptions&) { bbs.WriteCaller(kNewbieUser, kNewUserLevel); }

// Gives the menu one entry, so that "1" can choose it and lead on to the vote card.
void OneEntryQueued(VoteBbs& bbs, DoorProcessOptions&) {
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
}

void DebugLogOn(VoteBbs&, DoorProcessOptions& options) {
  options.env.emplace_back("KS_DEBUG", "ON");
}

class NotARegularDoorFile
    : public ::testing::TestWithParam<std::tuple<FileCase, FileKind>> {};

// Runs for each pairing of ten files with two kinds, twenty tests in all. The whole of standard
// error is compared, so an extra line fails as surely as a missing one.
TEST_P(NotARegularDoorFile, IsAnErrorOfThatFileAndNeverAWait) {
  const auto& [c, kind] = GetParam();
  VoteBbs bbs;
  DoorProcessOptions options = bbs.Door();
  c.prepare(bbs, options);
  // The result is ignored because the file may not exist yet. The name has to be free, though:
  // mkfifo and mkdir both fail on an existing one.
  unlink(bbs.Path(c.file).c_str());
  kind.make(bbs.Path(c.file));
  DoorProcess door(options);
  // Rows without keys are those where the door must end by itself before any prompt.
  if (!c.keys.empty()) {
    door.ReadUntil("P2", kDoorTimeoutMs);
    door.Send(c.keys);
  }
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), c.exitCode);
  EXPECT_TRUE(Contains(door.StdoutText(), c.localText)) << door.StdoutText();
  const std::string problem = std::string("access denied: ") + kind.problem;
  // Three shapes: nothing, a setup line or a fatal line. VoteCard with a FIFO gives "tvote:
  // NUV3.ANS: access denied: a FIFO, not a regular file (I/O error 5)", while Config ends in ";
  // looked for in" and the directory.
  const std::string expected =
      c.errorName.empty() ? ""
      : c.setupLine ? "tvote: " + c.errorName + ": " + problem + "; looked for in " +
                          RealDir(bbs.Dir()) + "\n"
                    : "tvote: " + c.errorName + ": " + problem + " (I/O error 5)\n";
  EXPECT_EQ(door.StderrText(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Door, NotARegularDoorFile,
    ::testing::Combine(
        ::testing::Values(
            FileCase{"Config", "TVOTE.DAT", NoChange, "", 0, "Error: TVOTE.DAT not found.\r\n",
                     "TVOTE.DAT", true},
            FileCase{"Prompts", "TSTRING.TXT", NoChange, "", 0, "String Data file not Found\r\n",
                     "TSTRING.TXT", true},
            FileCase{"DropFile", "DORINFO1.DEF", NoChange, "", 5, "", "DORINFO1.DEF", false},
            FileCase{"DebugLog", "KS_DEBUG.LOG", DebugLogOn, "", 5, "", "KS_DEBUG.LOG", false},
            FileCase{"BbsConfig", "RENEGADE.DAT", NoChange, "", 5, "", "RENEGADE.DAT", false},
            FileCase{"Users", "DATA/USERS.DAT", NoChange, "", 5, "", "DATA\\USERS.DAT", false},
            FileCase{"QueueForANewUser", "TNUV.DAT", NewbieCalls, "x", 5, "", "TNUV.DAT", false},
            // The top menu's own answer to a queue it cannot open: prompt line 3.
            FileCase{"QueueForAVoter", "TNUV.DAT", NoChange, "x", 0, "P3", "", false},
            FileCase{"VoteCard", "NUV3.ANS", OneEntryQueued, "x1\r", 5, "", "NUV3.ANS", false},
            FileCase{"Screen", "TOPMENU.ANS", OneEntryQueued, "xq\r", 0,
                     "ShowFile Error: missing file: TOPMENU.ANS", "", false}),
        ::testing::Values(kFifo, kDirectory)),
    [](const auto& info) {
      // Joins both names, as in ConfigFifo. Test names must be unique and hold only letters,
      // digits and underscores.
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// A setup file that is absent or unusable at start; no keys are needed because the door ends
// before it asks for anything.
struct MissingCase {
  const char* name;
  std::function<void(VoteBbs&, DoorProcessOptions&)> prepare;
  int exitCode;
  std::string localText;
  // The standard-error line; DIR stands for the door directory's absolute path.
  std::string errorLine;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

// Each search resumes after the text just inserted, so a directory whose own name contains DIR is
// not expanded again, which could loop forever. With "in DIR" and "/tmp/a" the match is at 3 and
// the next search starts at 9.
std::string WithDir(std::string text, const std::string& dir) {
  for (auto at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + dir.size())) {
    text.replace(at, 3, dir);
  }
  return text;
}

// Asserts that the file was there, so a case cannot pass by removing something the fixture never
// made. A failure leaves only this helper; the calling test runs on.
void Remove(VoteBbs& bbs, const char* file) { ASSERT_EQ(unlink(bbs.Path(file).c_str()), 0); }

class MissingSetupFile : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingSetupFile, KeepsItsMessageAndNamesTheFileAndDirectory) {
  const MissingCase& c = GetParam();
  VoteBbs bbs;
  DoorProcessOptions options = bbs.Door();
  c.prepare(bbs, options);
  DoorProcess door(options);
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), c.exitCode);
  EXPECT_TRUE(Contains(door.StdoutText(), c.localText)) << door.StdoutText();
  // The message belongs to the local console; nothing may reach the caller.
  EXPECT_EQ(door.ReadFor(100), "");
  EXPECT_EQ(door.StderrText(), WithDir(c.errorLine, RealDir(bbs.Dir())));
}

INSTANTIATE_TEST_SUITE_P(
    Door, MissingSetupFile,
    ::testing::Values(
        MissingCase{"Config", [](VoteBbs& b, DoorProcessOptions&) { Remove(b, "TVOTE.DAT"); }, 0,
                    "Error: TVOTE.DAT not found.\r\n",
                    "tvote: TVOTE.DAT: file not found; looked for in DIR\n"},
        MissingCase{"ReadOnlyConfig",
                    [](VoteBbs& b, DoorProcessOptions&) {
                      // A read-only configuration gets the same console message and exit code as
                      // an absent one; only the standard-error line tells them apart.
                      ASSERT_EQ(chmod(b.Path("TVOTE.DAT").c_str(), 0444), 0);
                    },
                    0, "Error: TVOTE.DAT not found.\r\n",
                    "tvote: TVOTE.DAT: access denied: a read-only file; looked for in DIR\n"},
        MissingCase{"Prompts", [](VoteBbs& b, DoorProcessOptions&) { Remove(b, "TSTRING.TXT"); },
                    0, "String Data file not Found\r\n",
                    "tvote: TSTRING.TXT: file not found; looked for in DIR\n"},
        MissingCase{"DropFile", [](VoteBbs& b, DoorProcessOptions&) { Remove(b, "DORINFO1.DEF"); },
                    4, "", "tvote: DORINFO1.DEF: file not found; looked for in DIR\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Missing drop files named by DOOR_DROPFILE: the line names the setting as it was given.
struct MissingDropCase {
  const char* name;
  // May name a directory, in which DORINFO1.DEF is then looked for, or a file, whose own name and
  // parent directory are then reported.
  const char* setting;  // below the door directory
  // Left empty, the parent directory does not exist either, and the reason changes from "file not
  // found" to "path not found".
  const char* made;     // a directory made first, or ""
  std::string errorLine;  // DIR: the door directory's real path; SET: the setting's value
};

void PrintTo(const MissingDropCase& c, std::ostream* os) { *os << c.name; }

class MissingNodeDropFile : public ::testing::TestWithParam<MissingDropCase> {};

TEST_P(MissingNodeDropFile, EndsWithReasonFourAndNamesThePlace) {
  const MissingDropCase& c = GetParam();
  VoteBbs bbs;
  // Leaves no drop file in the door directory either, so only the place named by the setting is in
  // question.
  Remove(bbs, "DORINFO1.DEF");
  if (*c.made != '\0') std::filesystem::create_directories(bbs.Path(c.made));
  DoorProcessOptions options = bbs.Door();
  const std::string setting = bbs.Dir() + "/" + c.setting;
  options.env.emplace_back("DOOR_DROPFILE", setting);
  DoorProcess door(options);
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 4);
  std::string expected = c.errorLine;
  // Only the first SET is replaced, and each errorLine must contain one, or replace would throw.
  // The setting keeps the directory as the fixture spells it, while DIR becomes the resolved path,
  // so the two may differ in one line.
  expected.replace(expected.find("SET"), 3, setting);
  EXPECT_EQ(door.StderrText(), WithDir(expected, RealDir(bbs.Dir())));
}

INSTANTIATE_TEST_SUITE_P(
    Door, MissingNodeDropFile,
    ::testing::Values(
        MissingDropCase{"DirectoryWithoutDropFile", "node1", "node1",
                        "tvote: DORINFO1.DEF: file not found; looked for in DIR/node1 "
                        "(DOOR_DROPFILE=SET)\n"},
        MissingDropCase{"FileNotThere", "node1/drop.def", "node1",
                        "tvote: drop.def: file not found; looked for in DIR/node1 "
                        "(DOOR_DROPFILE=SET)\n"},
        MissingDropCase{"DirectoryNotThere", "nodes/node9/DORINFO1.DEF", "",
                        "tvote: DORINFO1.DEF: path not found; looked for in DIR/nodes/node9 "
                        "(DOOR_DROPFILE=SET)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A BBS writes DORINFO1.DEF; a stale lower-case copy from another program lies beside it.
TEST(DoorFileNames, UpperCaseDropFileBeatsAStaleLowerCaseOne) {
  VoteBbs bbs;
  // Both callers have the new-user level, so whichever drop file is read, someone is queued; the
  // user number in the entry shows which one it was. The first file is renamed before the second
  // is written, which leaves both spellings side by side.
  bbs.WriteCaller(kRecentUser, kNewUserLevel);
  std::filesystem::rename(bbs.Path("DORINFO1.DEF"), bbs.Path("dorinfo1.def"));
  bbs.WriteCaller(kNewbieUser, kNewUserLevel);
  const DoorRunResult run = RunDoorWithKeys(bbs, "x");
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].UserNumber, kNewbieUser);
}

// The file-size limit (ulimit -f) stops the queue from growing by a record.
struct SizeLimitCase {
  const char* name;
  std::vector<VoteRecord> queue;  // empty: no TNUV.DAT at all
  // In bytes. With two records queued it is two and a half records, so a third could be written
  // only halfway; 3000 is too small for even the first record of a new queue.
  unsigned long limit;
};

void PrintTo(const SizeLimitCase& c, std::ostream* os) { *os << c.name; }

class QueueAtItsSizeLimit : public ::testing::TestWithParam<SizeLimitCase> {};

// A new user's call makes the door append a record. Passing the limit raises SIGXFSZ, which ends a
// process by default, so exit code 101 also shows that the door lived on to report the failed
// write.
TEST_P(QueueAtItsSizeLimit, IsADiskWriteErrorAndTheRecordsStayWhole) {
  const SizeLimitCase& c = GetParam();
  VoteBbs bbs;
  if (!c.queue.empty()) bbs.WriteQueue(c.queue);
  const std::string before = c.queue.empty() ? "" : bbs.ReadFile("TNUV.DAT");
  bbs.WriteCaller(kNewbieUser, kNewUserLevel);
  DoorProcessOptions options = bbs.Door();
  options.fileSizeLimit = c.limit;
  DoorProcess door(options);
  door.ReadUntil("P2", kDoorTimeoutMs);
  door.Send("x");
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 101);
  EXPECT_EQ(door.StderrText(),
            "tvote: TNUV.DAT: disk write error: File too large (I/O error 101)\n");
  // Byte for byte as before: the half record that still fitted must be gone again. Where there was
  // no queue, the file must read back as empty.
  EXPECT_EQ(bbs.ReadFile("TNUV.DAT"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Door, QueueAtItsSizeLimit,
    ::testing::Values(
        SizeLimitCase{"TwoEntriesAndRoomForHalfARecord",
                      {EntryWithVotes(kQueuedUser, 1, 0, 0, {kVoterUser}),
                       EntryWithVotes(kRecentUser, 0, 1, 1, {kVoterUser, kSysopUser})},
                      2 * kVoteRecordSize + kVoteRecordSize / 2},
        SizeLimitCase{"NoQueueYet", {}, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
