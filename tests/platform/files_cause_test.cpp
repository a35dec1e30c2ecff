// A fatal file error names the host's cause after the door's words for it, when the host gave
// one for that file: the sysop reads why, not only what, on standard error.
#include <unistd.h>

#include <functional>
#include <string>

#include "files_test_dir.h"
#include "platform/files/dos_file.h"
#include "platform/run/halt.h"

namespace {

class FileErrorCause : public FilesTest {
 protected:
  std::string FatalLine(const std::function<void()>& body, int expectedCode) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDoor(body), expectedCode);
    return testing::internal::GetCapturedStderr();
  }
};

constexpr std::size_t kSize = 4;

// A symbolic link that points at itself cannot be opened, and DOS had no number for why.
TEST_F(FileErrorCause, AnOpenThatTheHostRefusedKeepsItsCause) {
  ASSERT_EQ(symlink("LOOP.DAT", Path("LOOP.DAT").c_str()), 0);
  RecordFile file;
  const DosResult opened = OpenRecordFile(file, "loop.dat", kSize);
  ASSERT_EQ(opened, kDosDiskRead);
  EXPECT_EQ(FatalLine([&] { FatalFileError("loop.dat", opened); }, kDosDiskRead),
            "tvote: loop.dat: disk read error: Too many levels of symbolic links "
            "(I/O error 100)\n");
}

// The cause travels with the open it came from: an error raised without that open's result
// names none, whatever was last opened.
TEST_F(FileErrorCause, TheCauseIsOnlyItsOpensOwn) {
  ASSERT_EQ(symlink("LOOP.DAT", Path("LOOP.DAT").c_str()), 0);
  Write("GOOD.DAT", "1234");
  RecordFile file;
  ASSERT_EQ(OpenRecordFile(file, "LOOP.DAT", kSize), kDosDiskRead);
  EXPECT_EQ(FatalLine([] { FatalFileError("GOOD.DAT", kDosDiskRead); }, kDosDiskRead),
            "tvote: GOOD.DAT: disk read error (I/O error 100)\n");
  EXPECT_EQ(FatalLine([] { FatalFileError("LOOP.DAT", kDosDiskRead); }, kDosDiskRead),
            "tvote: LOOP.DAT: disk read error (I/O error 100)\n");
  const DosResult opened = OpenRecordFile(file, "GOOD.DAT", kSize);
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(opened.cause, 0);
}

// What stands under the name says it better than the host's code for refusing it.
TEST_F(FileErrorCause, ADirectoryIsNamedForWhatItIs) {
  MakeDir("TNUV.DAT");
  RecordFile file;
  const DosResult opened = OpenRecordFile(file, "TNUV.DAT", kSize);
  ASSERT_EQ(opened, kDosAccessDenied);
  EXPECT_EQ(FatalLine([&] { FatalFileError("TNUV.DAT", opened); }, kDosAccessDenied),
            "tvote: TNUV.DAT: access denied: a directory, not a regular file (I/O error 5)\n");
}

}  // namespace
