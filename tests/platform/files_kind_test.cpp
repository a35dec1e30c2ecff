// Door files that are not regular files, and locks that another process holds: every open is
// refused at once as access denied, and a lock wait ends, so that nothing blocks the door.

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "files_test_dir.h"
#include "platform/files/dos_file.h"
#include "platform/run/halt.h"

namespace {

struct Kind {
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* problem;  // in the fatal error line
};

const Kind kKinds[] = {
    {"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
     "a FIFO, not a regular file"},
    {"Directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); },
     "a directory, not a regular file"},
    {"Device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); },
     "a device, not a regular file"},
};

struct Opener {
  const char* name;
  std::function<DosResult(std::string_view dosName)> open;
};

const Opener kOpeners[] = {
    {"TextFile", [](std::string_view n) { TextFile f; return OpenTextFile(f, n); }},
    {"ScreenFile",
     [](std::string_view n) { TextFile f; return OpenTextFile(f, n, LineRule::ScreenLineEnd); }},
    {"RecordFile", [](std::string_view n) { RecordFile f; return OpenRecordFile(f, n, 4); }},
    {"CreateRecordFile",
     [](std::string_view n) { RecordFile f; return CreateRecordFile(f, n, 4); }},
    {"OpenOrCreateRecordFile",
     [](std::string_view n) { RecordFile f; return OpenOrCreateRecordFile(f, n, 4); }},
    {"AppendTextLine", [](std::string_view n) { return AppendTextLine(n, "line"); }},
};

class NotARegularFile : public FilesTest {
 protected:
  // An open that waits for the other end of a FIFO would hang here: the alarm ends the test.
  void SetUp() override {
    FilesTest::SetUp();
    alarm(10);
  }
  void TearDown() override {
    alarm(0);
    FilesTest::TearDown();
  }
};

TEST_F(NotARegularFile, EveryOpenIsAccessDeniedWithoutWaiting) {
  for (const Kind& kind : kKinds) {
    const std::string name = std::string("K") + kind.name + ".DAT";
    kind.make(Path(name));
    EXPECT_FALSE(IsRegularFile(Path(name))) << kind.name;
    for (const Opener& opener : kOpeners) {
      EXPECT_EQ(opener.open(name), kDosAccessDenied) << kind.name << " " << opener.name;
    }
  }
}

TEST_F(NotARegularFile, FifoWithAWriterIsStillRefused) {
  ASSERT_EQ(mkfifo(Path("TSTRING.TXT").c_str(), 0644), 0);
  // A writer at the other end: an open would succeed and the first read would then wait.
  const int writer = open(Path("TSTRING.TXT").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  TextFile file;
  EXPECT_EQ(OpenTextFile(file, "tstring.txt"), kDosAccessDenied);
  close(writer);
}

TEST_F(NotARegularFile, FatalErrorSaysWhatStandsThere) {
  for (const Kind& kind : kKinds) {
    const std::string name = std::string("K") + kind.name + ".DAT";
    kind.make(Path(name));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDoor([&] { FatalFileError(name, kDosAccessDenied); }), kDosAccessDenied);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tvote: " + name + ": access denied: " + kind.problem + " (I/O error 5)\n");
  }
}

TEST_F(NotARegularFile, RegularFileStillOpensForEveryUse) {
  Write("DATA.DAT", "12345678");
  ASSERT_TRUE(IsRegularFile(Path("DATA.DAT")));
  for (const Opener& opener : kOpeners) {
    EXPECT_EQ(opener.open("data.dat"), kDosOk) << opener.name;
  }
  // A regular file is not left non-blocking: nothing else about its descriptor changes.
  RecordFile file;
  ASSERT_EQ(OpenRecordFile(file, "DATA.DAT", 4), kDosOk);
  EXPECT_EQ(fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
}

// Another open file description of the same file conflicts with the door's lock as another
// process's would: open file description locks do not belong to the process.
class HeldLock : public FilesTest {
 protected:
  void Hold(const std::string& name) {
    holder_ = open(Path(name).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder_, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(holder_, F_OFD_SETLK, &lock), 0);
  }
  void TearDown() override {
    if (holder_ >= 0) close(holder_);
    FilesTest::TearDown();
  }
  int holder_ = -1;
};

int pollsSeen = 0;

// Stands in for the door kit's poll: the third round ends the run as a hang-up would.
void HaltOnThirdPoll() {
  if (++pollsSeen == 3) Halt(1);
}

TEST_F(HeldLock, WaitCallsThePollWhichCanEndTheRun) {
  Write("TNUV.DAT", "12345678");
  Hold("TNUV.DAT");
  RecordFile file;
  ASSERT_EQ(OpenRecordFile(file, "TNUV.DAT", 4), kDosOk);
  pollsSeen = 0;
  bool locked = false;
  EXPECT_EQ(RunDoor([&] {
              RecordFileLock lock(file, HaltOnThirdPoll);
              locked = true;
            }),
            1);
  EXPECT_FALSE(locked);
  EXPECT_EQ(pollsSeen, 3);
}

void CountPoll() { ++pollsSeen; }

// The one wait, for record files and the log alike: a lock still held when its patience is
// spent ends it with EAGAIN, after polling; any other error ends it at once, unpolled.
TEST_F(HeldLock, TheWaitEndsWithItsPatienceOrAtOnceOnAnotherError) {
  Write("TVOTE.LOG", "line\r\n");
  Hold("TVOTE.LOG");
  const int fd = open(Path("TVOTE.LOG").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  pollsSeen = 0;
  EXPECT_EQ(WaitForWholeFileLock(fd, 1, CountPoll), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_GT(pollsSeen, 0);
  EXPECT_EQ(WaitForWholeFileLock(fd, 1, nullptr), -1);
  EXPECT_EQ(errno, EAGAIN);
  close(fd);

  pollsSeen = 0;
  EXPECT_EQ(WaitForWholeFileLock(-1, 1, CountPoll), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(pollsSeen, 0);
}

int releaseFd = -1;

// The other holder lets go while the door waits.
void ReleaseOnFirstPoll() {
  if (releaseFd >= 0) close(releaseFd);
  releaseFd = -1;
}

TEST_F(HeldLock, LockReleasedDuringTheWaitIsTaken) {
  Write("USERS.DAT", "12345678");
  Hold("USERS.DAT");
  RecordFile file;
  ASSERT_EQ(OpenRecordFile(file, "USERS.DAT", 4), kDosOk);
  releaseFd = holder_;
  holder_ = -1;
  bool locked = false;
  EXPECT_EQ(RunDoor([&] {
              RecordFileLock lock(file, ReleaseOnFirstPoll);
              locked = true;
            }),
            0);
  EXPECT_TRUE(locked);
}

}  // namespace
