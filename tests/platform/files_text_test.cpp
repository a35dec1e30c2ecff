/*
 * Exercises the reading and appending of DOS text files against real files in the fixture's
 * directory. ReadAll writes bytes, opens them under a line rule and reads until the end is
 * reported, so the table of cases only states bytes and expected lines. Failed opens and appends
 * must come back as DOS codes, while a failed read ends the run, which RunDoor turns into an exit
 * code the test can check.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files_test_dir.h"
#include "platform/files/dos_file.h"
#include "platform/run/halt.h"
#include "util/limited_text.h"

namespace {

// The byte and line fields are std::string, so a case can hold NUL bytes if it is built with an
// explicit length, as "binary bytes" is.
struct LineCase {
  const char* what;
  std::string bytes;
  LineRule rule;
  std::vector<std::string> lines;
};

class TextFileTest : public FilesTest {
 protected:
  // The file is written in upper case and opened in lower case, so the DOS name lookup takes part
  // in each case too.
  std::vector<std::string> ReadAll(const std::string& bytes, LineRule rule) {
    Write("LINES.TXT", bytes);
    TextFile file;
    EXPECT_EQ(OpenTextFile(file, "lines.txt", rule), kDosOk);
    std::vector<std::string> lines;
    std::string line;
    while (ReadTextLine(file, line)) lines.push_back(line);
    EXPECT_EQ(line, "") << "the end gives an empty line";
    EXPECT_FALSE(ReadTextLine(file, line)) << "the end stays the end";
    return lines;
  }
};

TEST_F(TextFileTest, SplitsLinesByTheirRule) {
  using S = std::vector<std::string>;
  // 10000 characters exceed the 255 a line keeps and also one 4096-byte block, so skipping the
  // rest has to carry on over block boundaries.
  const std::string longLine(10000, 'x');
  const std::string cut(255, 'x');
  // In "a\r\n\nb\r\rc" the CR LF ends "a", the lone LF ends an empty line, the first CR ends "b",
  // the second ends another empty line, and "c" ends with the file. Under ScreenLineEnd only CR
  // ends a line, taking one following LF with it, so "a\r\n\nb" keeps its second LF as text.
  const LineCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n", LineRule::AnyLineEnd, S{"one", "two"}},
      {"CR", "one\rtwo\r", LineRule::AnyLineEnd, S{"one", "two"}},
      {"LF", "one\ntwo\n", LineRule::AnyLineEnd, S{"one", "two"}},
      {"LF CR is two ends", "one\n\rtwo", LineRule::AnyLineEnd, S{"one", "", "two"}},
      {"mixed, empty lines", "a\r\n\nb\r\rc", LineRule::AnyLineEnd, S{"a", "", "b", "", "c"}},
      {"last line without end", "one\r\ntwo", LineRule::AnyLineEnd, S{"one", "two"}},
      {"empty file", "", LineRule::AnyLineEnd, S{}},
      {"only a line end", "\r\n", LineRule::AnyLineEnd, S{""}},
      {"Ctrl-Z mid-line", "one\r\ntw\x1ao\r\nthree\r\n", LineRule::AnyLineEnd, S{"one", "tw"}},
      {"Ctrl-Z after CR", "one\r\x1a\ntwo", LineRule::AnyLineEnd, S{"one"}},
      {"Ctrl-Z first", "\x1a" "one\r\n", LineRule::AnyLineEnd, S{}},
      {"long line cut, rest skipped", longLine + "\r\nnext\r\n", LineRule::AnyLineEnd,
       S{cut, "next"}},
      {"long last line", longLine, LineRule::AnyLineEnd, S{cut}},
      {"exactly 255", cut + "\n", LineRule::AnyLineEnd, S{cut}},
      {"binary bytes", std::string("a\0\xff\x1b[0m\x7f", 7) + "\r\n", LineRule::AnyLineEnd,
       S{std::string("a\0\xff\x1b[0m\x7f", 7)}},
      {"screen: CR LF", "one\r\ntwo\r\n", LineRule::ScreenLineEnd, S{"one", "two"}},
      {"screen: lone LF is text", "a\nb\r\nc\n", LineRule::ScreenLineEnd, S{"a\nb", "c\n"}},
      {"screen: CR alone", "a\rb", LineRule::ScreenLineEnd, S{"a", "b"}},
      {"screen: CR LF LF", "a\r\n\nb\r\n", LineRule::ScreenLineEnd, S{"a", "\nb"}},
      {"screen: Ctrl-Z", "a\r\nb\x1a\r\nc", LineRule::ScreenLineEnd, S{"a", "b"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes, c.rule), c.lines) << c.what;
  }
}

TEST_F(TextFileTest, LineEndsAcrossTheBufferBoundaryAreOneEnd) {
  // CR as the last byte of the first 4096-byte block, LF as the first of the next.
  std::string first(4095, 'a');
  // An LF taken as an end of its own would put an empty line between the two expected ones.
  EXPECT_EQ(ReadAll(first + "\r\nb\r\n", LineRule::AnyLineEnd),
            (std::vector<std::string>{CutText(first), "b"}));
  std::string lines;
  // The 2000 lines make 30 + 360 + 4500 + 6000 = 10890 bytes, so the text crosses the block
  // boundaries at 4096 and 8192.
  for (int i = 0; i < 2000; ++i) lines += std::to_string(i) + "\r\n";
  std::vector<std::string> got = ReadAll(lines, LineRule::ScreenLineEnd);
  // Has to stop the test on failure, since the next line indexes element 1999.
  ASSERT_EQ(got.size(), 2000u);
  EXPECT_EQ(got[1999], "1999");
}

TEST_F(TextFileTest, OpenFailures) {
  MakeDir("SUB");
  TextFile file;
  EXPECT_EQ(OpenTextFile(file, "NONE.TXT"), kDosFileNotFound);
  EXPECT_EQ(OpenTextFile(file, "NODIR\\NONE.TXT"), kDosPathNotFound);
  EXPECT_EQ(OpenTextFile(file, "sub"), kDosAccessDenied);
  EXPECT_EQ(file.fd, -1);
}

TEST_F(TextFileTest, AppendAddsCrLfLinesAndCreatesTheFile) {
  EXPECT_EQ(AppendTextLine("KS_Debug.Log", "first"), kDosOk);
  EXPECT_EQ(AppendTextLine("ks_debug.log", "second"), kDosOk);
  EXPECT_EQ(Read("KS_Debug.Log"), "first\r\nsecond\r\n");
  // The second append used another spelling and must land in the existing file, not create one
  // beside it.
  EXPECT_FALSE(std::filesystem::exists(Path("ks_debug.log")));
}

TEST_F(TextFileTest, AppendFailuresAreReturnedNotFatal) {
  Write("RO.LOG", "old\r\n");
  chmod(Path("RO.LOG").c_str(), 0444);
  MakeDir("SUB");
  // Inside RunDoor a halt would show as a nonzero exit code; 0 means the body ran to its end.
  int code = RunDoor([] {
    EXPECT_EQ(AppendTextLine("ro.log", "x"), kDosAccessDenied);
    EXPECT_EQ(AppendTextLine("NODIR\\A.LOG", "x"), kDosPathNotFound);
    EXPECT_EQ(AppendTextLine("SUB", "x"), kDosAccessDenied);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read("RO.LOG"), "old\r\n");
}

TEST_F(TextFileTest, ReadErrorHaltsWithError100) {
  Write("TSTRING.TXT", "line\r\n");
  MakeDir("SUB");
  TextFile file;
  ASSERT_EQ(OpenTextFile(file, "TSTRING.TXT"), kDosOk);
  // Reading a directory's descriptor fails as a failing disk would.
  int directory = open(Path("SUB").c_str(), O_RDONLY | O_CLOEXEC);
  // dup2 closes the text file's own descriptor and puts the directory under the same number, so
  // the reader still works for TSTRING.TXT and names it in the message. This must precede the
  // first read, which could buffer the whole short file.
  ASSERT_GE(dup2(directory, file.fd), 0);
  close(directory);
  std::string line;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunDoor([&] { ReadTextLine(file, line); }), kDosDiskRead);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tvote: TSTRING.TXT: disk read error: Is a directory (I/O error 100)\n");
}

TEST_F(TextFileTest, ClosedFileCanBeReopened) {
  Write("A.TXT", "a\r\n");
  Write("B.TXT", "b\r\n");
  TextFile file;
  std::string line;
  ASSERT_EQ(OpenTextFile(file, "A.TXT"), kDosOk);
  ASSERT_TRUE(ReadTextLine(file, line));
  // The same object is opened again without a close in between, so nothing buffered from A.TXT may
  // show up in the next line.
  ASSERT_EQ(OpenTextFile(file, "B.TXT"), kDosOk);
  ASSERT_TRUE(ReadTextLine(file, line));
  EXPECT_EQ(line, "b");
  CloseTextFile(file);
  EXPECT_EQ(file.fd, -1);
}

}  // namespace
