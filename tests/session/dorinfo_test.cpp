/*
 * Checks how the text of a drop file becomes session fields, and then the helpers for numbers,
 * casing and trimming by themselves. A table case pairs a file's bytes with its changes to the
 * fields expected from the base file. The parameterised test writes those bytes as DORINFO1.DEF,
 * runs GetDorinfo and compares the session with the result. Cases edit lines by an index that
 * starts at 0, so they rest on the order in BaseLines.
 */
#include "door/session/dorinfo.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "door/session/door_session.h"
#include "door/session/start_up.h"
#include "session/session_test.h"

namespace {

using Lines = std::vector<std::string>;

// The fields a drop file sets.
struct DropFields {
  std::string BbsName = "TEST BBS";
  std::string SysopFirst = "sy";
  std::string SysopLast = "SOP";
  std::string SysopName = "Sy Sop";
  bool LocalMode = false;
  // Counted from 0, so the base file's COM2 is 1. A local session has 0 as well, and LocalMode
  // tells it from COM1.
  int ComPort = 1;
  std::string BaudText = "38400 BAUD,N,8,1";
  std::string FirstName = "JOHN";
  std::string LastName = "SMITH-JONES";
  std::string UserName = "John Smith-Jones";
  std::string Location = "Springfield, IL";
  int AnsiGraphics = 1;
  int Security = 100;
  int TimeLeft = 45;
};

// The blanks and mixed case are deliberate input: "  Test bbs  " has to come out as "TEST BBS",
// and "  45  " as 45.
Lines BaseLines() {
  return {"  Test bbs  ", "sy", "SOP", "COM2", "38400 BAUD,N,8,1", " 0", "JOHN", "SMITH-JONES",
          "Springfield, IL", "1", "100", "  45  "};
}

std::string JoinCrLf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct DropCase {
  const char* name;
  std::function<std::string()> file;  // the drop file's bytes
  std::function<void(DropFields&)> expect;  // changes to the fields of the base file
};

// Edits a fresh copy of the base lines, so a case differs from the base file just where it says
// so.
std::string BaseWith(const std::function<void(Lines&)>& edit) {
  Lines lines = BaseLines();
  edit(lines);
  return JoinCrLf(lines);
}

// The names become part of the test names, so they must be unique and use letters, digits or
// underscores.
const DropCase kDropCases[] = {
    {"Base", [] { return JoinCrLf(BaseLines()); }, [](DropFields&) {}},
    {"EmptyGraphicsLineMeansAnsi", [] { return BaseWith([](Lines& l) { l[9] = ""; }); },
     [](DropFields& f) { f.AnsiGraphics = 1; }},
    {"GraphicsZero", [] { return BaseWith([](Lines& l) { l[9] = " 0 "; }); },
     [](DropFields& f) { f.AnsiGraphics = 0; }},
    {"GraphicsDoubleZeroIsNotZero", [] { return BaseWith([](Lines& l) { l[9] = "00"; }); },
     [](DropFields& f) { f.AnsiGraphics = 1; }},
    {"LowerCasePortStaysLocal", [] { return BaseWith([](Lines& l) { l[3] = "com2"; }); },
     [](DropFields& f) {
       // The port is matched in capitals, so "com2" names no port and the session is local.
       f.LocalMode = true;
       f.ComPort = 0;
     }},
    {"Com0IsLocal", [] { return BaseWith([](Lines& l) { l[3] = "COM0"; }); },
     [](DropFields& f) {
       f.LocalMode = true;
       f.ComPort = 0;
     }},
    {"PortInsideText", [] { return BaseWith([](Lines& l) { l[3] = "PORT COM4:57600"; }); },
     [](DropFields& f) { f.ComPort = 3; }},
    {"LowerPortNumberWinsWhateverItsPlace",
     [] { return BaseWith([](Lines& l) { l[3] = "COM4 COM1"; }); },
     [](DropFields& f) { f.ComPort = 0; }},
    {"Com0BeforeOthers", [] { return BaseWith([](Lines& l) { l[3] = "COM3 COM0"; }); },
     [](DropFields& f) {
       // Lower port numbers win over higher ones wherever they stand, and COM0 comes before them
       // all: here it beats the COM3 in front of it.
       f.LocalMode = true;
       f.ComPort = 0;
     }},
    {"SignedNumbers",
     [] {
       return BaseWith([](Lines& l) {
         l[10] = "+7";
         l[11] = "-1";
       });
     },
     [](DropFields& f) {
       f.Security = 7;
       f.TimeLeft = -1;
     }},
    {"NumbersKeepTheirLow16Bits",
     [] {
       return BaseWith([](Lines& l) {
         l[10] = "70000";
         l[11] = "2147483647";
       });
     },
     [](DropFields& f) {
       // 70000 - 65536 = 4464. The low 16 bits of 2147483647 are all set, which reads as -1 in a
       // signed field.
       f.Security = 70000 - 65536;
       f.TimeLeft = -1;
     }},
    {"NumbersOutOfRangeOrMalformedReadZero",
     [] {
       return BaseWith([](Lines& l) {
         l[10] = "99999999999";
         l[11] = "4 5";
       });
     },
     [](DropFields& f) {
       // 99999999999 does not fit 32 bits, and the blank inside "4 5" breaks the number; both give
       // 0 and not a part of the value.
       f.Security = 0;
       f.TimeLeft = 0;
     }},
    {"EmptyLastName", [] { return BaseWith([](Lines& l) { l[7] = ""; }); },
     [](DropFields& f) {
       f.LastName = "";
       // With no last name, no blank is left behind the first one.
       f.UserName = "John";
     }},
    {"NamesProperCased",
     [] {
       return BaseWith([](Lines& l) {
         l[6] = "o'neil";
         l[7] = "mcDONALD";
       });
     },
     [](DropFields& f) {
       // The separate names keep the file's letters; the casing is applied to the full name. An
       // apostrophe does not start a new word.
       f.FirstName = "o'neil";
       f.LastName = "mcDONALD";
       f.UserName = "O'neil Mcdonald";
     }},
    {"LongFullNameCutAfter35",
     [] {
       return BaseWith([](Lines& l) {
         l[6] = "Bartholomew-Maximilian";
         l[7] = "Featherstonehaugh";
       });
     },
     [](DropFields& f) {
       f.FirstName = "Bartholomew-Maximilian";
       f.LastName = "Featherstonehaugh";
       // The full name has 22 + 1 + 17 = 40 characters, so the last five, "haugh", are dropped.
       // The separate names are short enough to stay whole.
       f.UserName = "Bartholomew-Maximilian Featherstone";
     }},
    {"NineLines",
     [] {
       Lines lines = BaseLines();
       lines.resize(9);
       return JoinCrLf(lines);
     },
     [](DropFields& f) {
       // Missing lines read as empty ones: no graphics line means ANSI, and no number means 0.
       f.AnsiGraphics = 1;
       f.Security = 0;
       f.TimeLeft = 0;
     }},
    {"LastLineWithoutLineEnd",
     [] {
       std::string text = JoinCrLf(BaseLines());
       // Takes off the last CR and LF, so the time left ends with the file.
       return text.substr(0, text.size() - 2);
     },
     [](DropFields&) {}},
    {"ExtraLinesIgnored",
     [] {
       Lines lines = BaseLines();
       // The second "COM0" would make the session local if lines after the twelfth were looked at.
       lines.insert(lines.end(), {"13", "COM0", "0", "EXTRA"});
       return JoinCrLf(lines);
     },
     [](DropFields&) {}},
    {"LfLineEnds",
     [] {
       std::string text;
       for (const std::string& line : BaseLines()) text += line + "\n";
       return text;
     },
     [](DropFields&) {}},
    {"HugeLinesAreCutAndTheirRestSkipped",
     [] {
       return BaseWith([](Lines& l) {
         // The rest of an overlong line has to be skipped: if it were read as the next line, all
         // later fields would move down.
         l[0] = std::string(10000, 'b');
         l[6] = std::string(10000, 'x');
         l[8] = std::string(300, 'L');
       });
     },
     [](DropFields& f) {
       f.BbsName = std::string(255, 'B');
       f.FirstName = std::string(35, 'x');
       // The first name alone fills the 35 characters, so nothing of the last name is left.
       f.UserName = "X" + std::string(34, 'x');
       f.Location = std::string(255, 'L');
     }},
    {"ControlZEndsTheFile",
     [] { return BaseWith([](Lines& l) { l[8] = "Spring\x1A" "field"; }); },
     [](DropFields& f) {
       // The 0x1A byte ends the file in the middle of the ninth line: the text before it counts,
       // and the lines after it read as missing. The literal is split in two because the 'f' of
       // "field" would otherwise be taken as a hex digit.
       f.Location = "Spring";
       f.AnsiGraphics = 1;
       f.Security = 0;
       f.TimeLeft = 0;
     }},
    {"BinaryGarbage",
     [] {
       std::string bytes;
       for (int i = 0; i < 3; ++i) {
         for (int b = 1; b < 256; ++b) {
           // 0x1A is left out because it would end the file early, and the bytes after it would go
           // unread.
           if (b != 0x1A) bytes += static_cast<char>(b);
         }
       }
       return bytes;
     },
     nullptr},
};

class DropFileTest : public SessionTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropFileTest, SetsTheSessionFields) {
  const DropCase& c = GetParam();
  WriteFileBytes(Path("DORINFO1.DEF"), c.file());
  ASSERT_EQ(RunKit(GetDorinfo), 0);
  if (!c.expect) return;  // garbage only has to be read without harm
  DropFields f;
  c.expect(f);
  EXPECT_EQ(Session.BbsName.str(), f.BbsName);
  EXPECT_EQ(Session.SysopFirst.str(), f.SysopFirst);
  EXPECT_EQ(Session.SysopLast.str(), f.SysopLast);
  EXPECT_EQ(Session.SysopName.str(), f.SysopName);
  EXPECT_EQ(Session.LocalMode, f.LocalMode);
  EXPECT_EQ(Session.ComPort, f.ComPort);
  EXPECT_EQ(Session.BaudText.str(), f.BaudText);
  EXPECT_EQ(Session.FirstName.str(), f.FirstName);
  EXPECT_EQ(Session.LastName.str(), f.LastName);
  EXPECT_EQ(Session.UserName.str(), f.UserName);
  EXPECT_EQ(Session.Location.str(), f.Location);
  EXPECT_EQ(Session.AnsiGraphics, f.AnsiGraphics);
  EXPECT_EQ(Session.Security, f.Security);
  EXPECT_EQ(Session.TimeLeft, f.TimeLeft);
}

INSTANTIATE_TEST_SUITE_P(Cases, DropFileTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, DropFileThatCannotBeReadIsAFatalFileError) {
  // A directory under the file's name is found but cannot be read as a file. That ends the run
  // with 5, and nothing is sent to the caller.
  ASSERT_EQ(mkdir(Path("DORINFO1.DEF").c_str(), 0755), 0);
  EXPECT_EQ(RunKit(GetDorinfo), 5);
  EXPECT_EQ(CallerBytes(), "");
}

TEST_F(SessionTest, DropFileFoundInAnyLetterCase) {
  WriteFileBytes(Path("DorInfo1.Def"), JoinCrLf(BaseLines()));
  ASSERT_EQ(RunKit(GetDorinfo), 0);
  EXPECT_EQ(Session.BbsName.str(), "TEST BBS");
}

TEST(DorinfoNumber, ConvertsOnlyWellFormedDecimals) {
  struct Case {
    const char* text;
    int16_t value;
  };
  // Leading blanks are allowed but not a tab, and anything after the digits gives 0. A value that
  // fits 32 bits keeps its low 16: -32769 + 65536 = 32767. One that does not fit gives 0, seen
  // best at -2147483649, whose low bits would read -1. Leading zeros do not count towards the
  // size.
  const Case cases[] = {
      {"45", 45},          {"  45", 45},         {"45 ", 0},          {"", 0},
      {"   ", 0},          {"+7", 7},            {"-7", -7},          {"+", 0},
      {"-", 0},            {"+-7", 0},           {"0x10", 0},         {"$10", 0},
      {"1e3", 0},          {"007", 7},           {"70000", 4464},     {"65536", 0},
      {"-32769", 32767},   {"2147483647", -1},   {"2147483648", 0},   {"-2147483648", 0},
      {"-2147483649", 0},  {"99999999999", 0},   {"\t45", 0},         {"12a", 0},
      {"00000000000000000000123", 123},
  };
  for (const Case& c : cases) EXPECT_EQ(DorinfoNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(NameHelpers, ProperCase) {
  // A capital follows the start, a blank or a hyphen, but not an apostrophe or a digit, so "3RD"
  // becomes "3rd".
  const std::pair<const char*, const char*> cases[] = {
      {"JOHN SMITH-JONES", "John Smith-Jones"},
      {"o'neil", "O'neil"},
      {"", ""},
      {" leading blank", " Leading Blank"},
      {"a-b-c d", "A-B-C D"},
      {"mIxEd   CaSe", "Mixed   Case"},
      {"3RD street", "3rd Street"},
      {"\x84MIL \x8E", "\x84mil \x8E"},  // only A to Z change
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ProperCase(text), expected) << text;
}

// Blanks are the space character alone: a tab stays, and it also shields the spaces behind it. A
// text of nothing but blanks becomes empty.
TEST(NameHelpers, TrimOnlyBlanks) {
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(TrimLeft("\t a"), "\t a");
  EXPECT_EQ(TrimRight("a \t"), "a \t");
  EXPECT_EQ(TrimLeft("    "), "");
  EXPECT_EQ(TrimRight("    "), "");
  EXPECT_EQ(TrimLeft(""), "");
}

}  // namespace
