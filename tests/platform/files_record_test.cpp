/*
 * Tests the life of a record file: opening or creating it, reading and writing fixed-size records
 * by index, moving it and locking it. Failures reach the tests in two ways. Opens return a DOS
 * result that is compared directly, while record operations halt the run, so those calls go
 * through RunDoor, which hands back the exit code. Locks are probed through a second open of the
 * same file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files_test_dir.h"
#include "platform/files/dos_file.h"
#include "platform/run/halt.h"

namespace {

constexpr std::size_t kSize = 4;

class RecordFileTest : public FilesTest {
 protected:
  // Captures what a fatal error writes to standard error.
  int RunCapturingError(const std::function<void()>& body, std::string& error) {
    // Capturing starts before the body runs and is collected after RunDoor returns, so the error
    // line of a halted run is still caught.
    testing::internal::CaptureStderr();
    int code = RunDoor(body);
    error = testing::internal::GetCapturedStderr();
    return code;
  }
};

TEST_F(RecordFileTest, WritesReadsCountsAndTruncatesRecords) {
  RecordFile file;
  ASSERT_EQ(CreateRecordFile(file, "data.dat", kSize), kDosOk);
  EXPECT_EQ(RecordCount(file), 0);
  const std::array<uint8_t, kSize> first{1, 2, 3, 4}, second{5, 6, 7, 8};
  // Indexes count from zero: with 4-byte records, record 1 begins at byte 4.
  WriteRecord(file, 0, first);
  WriteRecord(file, 1, second);
  EXPECT_EQ(RecordCount(file), 2);
  std::array<uint8_t, kSize> got{};
  ReadRecord(file, 1, got);
  EXPECT_EQ(got, second);
  WriteRecord(file, 0, second);
  ReadRecord(file, 0, got);
  EXPECT_EQ(got, second);
  TruncateRecords(file, 1);
  EXPECT_EQ(RecordCount(file), 1);
  // The octal escapes are the bytes 5, 6, 7 and 8: record 0 as overwritten above, the only one
  // left after truncation.
  EXPECT_EQ(Read("data.dat"), std::string("\5\6\7\10"));
}

TEST_F(RecordFileTest, CountsOnlyWholeRecords) {
  Write("PART.DAT", "123456789");
  RecordFile file;
  ASSERT_EQ(OpenRecordFile(file, "part.dat", kSize), kDosOk);
  // Nine bytes hold two records of four; the odd byte is not counted.
  EXPECT_EQ(RecordCount(file), 2);
  // The file keeps the name the caller passed, not the spelling on disk.
  EXPECT_EQ(file.name, "part.dat");
}

TEST_F(RecordFileTest, CreateEmptiesAnExistingFileAndKeepsItsSpelling) {
  Write("Queue.Dat", "12345678");
  RecordFile file;
  ASSERT_EQ(CreateRecordFile(file, "QUEUE.DAT", kSize), kDosOk);
  EXPECT_EQ(RecordCount(file), 0);
  EXPECT_EQ(Read("Queue.Dat"), "");
  // A file in the caller's spelling would mean that a second one was created beside Queue.Dat.
  EXPECT_FALSE(std::filesystem::exists(Path("QUEUE.DAT")));
}

TEST_F(RecordFileTest, OpenOrCreateKeepsAnExistingFileAndCreatesAMissingOne) {
  Write("Queue.Dat", "12345678");
  RecordFile kept;
  ASSERT_EQ(OpenOrCreateRecordFile(kept, "QUEUE.DAT", kSize), kDosOk);
  EXPECT_EQ(RecordCount(kept), 2);
  EXPECT_EQ(Read("Queue.Dat"), "12345678");
  RecordFile created;
  ASSERT_EQ(OpenOrCreateRecordFile(created, "NEW.DAT", kSize), kDosOk);
  EXPECT_EQ(RecordCount(created), 0);
  EXPECT_TRUE(std::filesystem::exists(Path("NEW.DAT")));
}

TEST_F(RecordFileTest, OpenFailuresGiveTheirErrorNumbers) {
  Write("RO.DAT", "1234");
  chmod(Path("RO.DAT").c_str(), 0444);
  MakeDir("ADIR");
  RecordFile file;
  EXPECT_EQ(OpenRecordFile(file, "MISSING.DAT", kSize), kDosFileNotFound);
  EXPECT_EQ(OpenRecordFile(file, "NODIR\\X.DAT", kSize), kDosPathNotFound);
  EXPECT_EQ(OpenRecordFile(file, "ro.dat", kSize), kDosAccessDenied);
  EXPECT_EQ(CreateRecordFile(file, "ro.dat", kSize), kDosAccessDenied);
  // The refused create must not have emptied the file on its way to failing.
  EXPECT_EQ(Read("RO.DAT"), "1234");
  EXPECT_EQ(OpenRecordFile(file, "adir", kSize), kDosAccessDenied);
  EXPECT_EQ(CreateRecordFile(file, "NODIR\\X.DAT", kSize), kDosPathNotFound);
  EXPECT_FALSE(IsOpen(file));
}

TEST_F(RecordFileTest, ReadPastTheEndOrShortRecordHaltsWithError100) {
  // Six bytes: record 1 starts at byte 4 and has only two of its four bytes, and record 5 would
  // start at byte 20, past the end.
  Write("TNUV.DAT", "123456");
  RecordFile file;
  ASSERT_EQ(OpenRecordFile(file, "TNUV.DAT", kSize), kDosOk);
  std::array<uint8_t, kSize> got{};
  std::string error;
  EXPECT_EQ(RunCapturingError([&] { ReadRecord(file, 1, got); }, error), kDosDiskRead);
  EXPECT_EQ(error, "tvote: TNUV.DAT: disk read error (I/O error 100)\n");
  EXPECT_EQ(RunCapturingError([&] { ReadRecord(file, 5, got); }, error), kDosDiskRead);
  EXPECT_EQ(RunCapturingError([&] { ReadRecord(file, -1, got); }, error), kDosDiskRead);
}

// A file-size limit stands in for a full disk: the write stops part-way, as on a disk that
// fills up in the middle of a record. (The limit holds for the captured standard error too,
// hence records larger than the error line.)
TEST_F(RecordFileTest, WriteBeyondTheRoomHaltsWithError101AndLeavesNoPartRecord) {
  constexpr std::size_t kLarge = 100;
  const std::string whole(2 * kLarge, 'r');
  Write("TNUV.DAT", whole);
  RecordFile file;
  ASSERT_EQ(OpenRecordFile(file, "TNUV.DAT", kLarge), kDosOk);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // The limit is 250 bytes. The third record would fill bytes 200 to 299, so only its first 50 fit
  // before the write fails.
  small.rlim_cur = 2 * kLarge + kLarge / 2;  // room for half of the third record
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<uint8_t> data(kLarge, 7);
  std::string error;
  const int code = RunCapturingError([&] { WriteRecord(file, 2, data); }, error);
  // The limit applies to the whole process, so it is lifted before any check can leave the test or
  // print a failure.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(code, kDosDiskWrite);
  EXPECT_EQ(error, "tvote: TNUV.DAT: disk write error: File too large (I/O error 101)\n");
  // Still 200 bytes: the 50 that had fitted are gone again.
  EXPECT_EQ(Read("TNUV.DAT"), whole);
}

TEST_F(RecordFileTest, ADeviceIsNotARecordFile) {
  SetEnv("DOOR_DRIVE_F", "/dev");
  RecordFile file;
  EXPECT_EQ(OpenRecordFile(file, "F:\\full", kSize), kDosAccessDenied);
  EXPECT_EQ(OpenRecordFile(file, "F:\\null", kSize), kDosAccessDenied);
  EXPECT_FALSE(IsOpen(file));
}

TEST_F(RecordFileTest, UseOfAClosedFileHalts) {
  RecordFile file;
  // The name is set by hand since no open has filled it in; the descriptor stays in its initial,
  // closed state.
  file.name = "USERS.DAT";
  std::array<uint8_t, kSize> got{};
  std::string error;
  EXPECT_EQ(RunCapturingError([&] { ReadRecord(file, 0, got); }, error), kDosFileNotOpen);
  EXPECT_EQ(RunCapturingError([&] { RecordCount(file); }, error), kDosFileNotOpen);
}

TEST_F(RecordFileTest, MovingHandsTheDescriptorOver) {
  RecordFile first;
  ASSERT_EQ(CreateRecordFile(first, "A.DAT", kSize), kDosOk);
  int fd = first.fd;
  RecordFile second(std::move(first));
  // The source must give up its descriptor, or both destructors would close the same number.
  EXPECT_FALSE(IsOpen(first));
  EXPECT_EQ(second.fd, fd);
  RecordFile third;
  ASSERT_EQ(CreateRecordFile(third, "B.DAT", kSize), kDosOk);
  int replaced = third.fd;
  third = std::move(second);
  EXPECT_EQ(third.fd, fd);
  // F_GETFD fails on a descriptor number that is not open. The probe holds because nothing has
  // been opened since that could have reused the number.
  EXPECT_EQ(fcntl(replaced, F_GETFD), -1) << "the replaced descriptor is closed";
  {
    RecordFile scoped = std::move(third);
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the destructor closes";
}

// Non-blocking attempt at the same whole-file lock from another open file description.
int TryLockFromElsewhere(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  // The zeroed length makes the lock run from the start to the end of the file, however far it
  // grows.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int result = fcntl(fd, F_OFD_SETLK, &lock);
  // The error is saved first, since close may change errno.
  int err = result == 0 ? 0 : errno;
  close(fd);
  return err;
}

TEST_F(RecordFileTest, LockExcludesAnotherOpenFileDescriptionUntilReleased) {
  RecordFile file;
  ASSERT_EQ(CreateRecordFile(file, "USERS.IDX", kSize), kDosOk);
  {
    RecordFileLock lock(file, nullptr);
    EXPECT_EQ(TryLockFromElsewhere(Path("USERS.IDX")), EAGAIN);
    // A classic process lock would vanish here: closing any descriptor of the file drops it.
    int other = open(Path("USERS.IDX").c_str(), O_RDONLY);
    close(other);
    EXPECT_EQ(TryLockFromElsewhere(Path("USERS.IDX")), EAGAIN);
  }
  // The file itself is still open here, so it is the end of the lock object's scope that released
  // the lock, not the closing of the descriptor.
  EXPECT_EQ(TryLockFromElsewhere(Path("USERS.IDX")), 0);
}

}  // namespace
