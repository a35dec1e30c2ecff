// A 4 MiB first welcome screen of each kind BBSes show (plain text, CP437 shade and box art,
// ANSI art, the door's own codes on every line, plain text cleared every 2 KiB) on each kind of
// line (a socket, the same with telnet, with UTF-8, a local session whose transcript is a pipe),
// against cat of exactly the bytes the door sent, read through the same reader into the same
// kind of line. Door and cat take turns over the rounds; each is timed from the first byte of
// the screen to its last; the row gives the median of t_cat / t_door and its spread.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "vote/vote_bbs.h"

namespace {

constexpr std::size_t kScreenBytes = 4 << 20;
constexpr int kLineBufferBytes = 64 << 10;
constexpr int kTimeoutMs = 120000;
constexpr char kStartMark[] = "=== the screen begins here ===";
constexpr char kEndMark[] = "=== the screen ends here ===";
constexpr char kRecordedSpan[] = "SENT.BIN";
constexpr char kClear[] = "\x1b[2J";

// ---- the screens, generated from a fixed seed ----

class ScreenMaker {
 public:
  int Pick(int low, int high) { return low + static_cast<int>(rng_() % (high - low + 1)); }
  char Letter() { return static_cast<char>('a' + Pick(0, 25)); }
  // Words of 1-9 letters and a little punctuation, cut to exactly `width` characters.
  std::string Words(int width) {
    std::string text;
    while (static_cast<int>(text.size()) < width) {
      if (!text.empty()) text += Pick(0, 9) == 0 ? ", " : " ";
      const int length = Pick(1, 9);
      for (int i = 0; i < length; ++i) text += Letter();
    }
    text.resize(static_cast<std::size_t>(width));
    return text;
  }
  char Art() {
    static constexpr unsigned char kGlyphs[] = {
        0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xB3, 0xB4, 0xBA, 0xBB, 0xBC, 0xBF,
        0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xD9,
        0xDA, 0xFE, 0xF9, 0xFA, 0xFF, 0xAE, 0xAF};
    return static_cast<char>(kGlyphs[Pick(0, sizeof kGlyphs - 1)]);
  }
  std::string Sgr() {
    switch (Pick(0, 4)) {
      case 0: return "\x1b[0;" + std::to_string(Pick(0, 1)) + ";3" + std::to_string(Pick(0, 7)) +
                     ";4" + std::to_string(Pick(0, 7)) + "m";
      case 1: return "\x1b[3" + std::to_string(Pick(0, 7)) + "m";
      case 2: return "\x1b[1;3" + std::to_string(Pick(0, 7)) + "m";
      case 3: return "\x1b[4" + std::to_string(Pick(0, 7)) + "m";
      default: return "\x1b[0m";
    }
  }
  std::size_t lastClear = 0;  // where the last screen clear went

 private:
  std::mt19937 rng_{19};
};

using LineMaker = std::string (*)(ScreenMaker&, std::size_t sizeSoFar);

std::string PlainLine(ScreenMaker& make, std::size_t) { return make.Words(make.Pick(30, 79)); }

std::string ShadeLine(ScreenMaker& make, std::size_t) {
  std::string line;
  const int width = make.Pick(40, 79);
  for (int i = 0; i < width; ++i) line += make.Pick(0, 9) == 0 ? ' ' : make.Art();
  return line;
}

// A colour every 2-8 glyphs, now and then a cursor move, within 79 columns.
std::string AnsiLine(ScreenMaker& make, std::size_t) {
  std::string line;
  for (int column = 0; column < 72;) {
    line += make.Sgr();
    if (make.Pick(0, 4) == 0) {
      const int move = make.Pick(1, 6);
      line += "\x1b[" + std::to_string(move) + "C";
      column += move;
    }
    const int run = make.Pick(2, 8);
    for (int i = 0; i < run; ++i) line += make.Pick(0, 3) == 0 ? make.Letter() : make.Art();
    column += run;
  }
  return line;
}

// Words between the door's codes: a colour, the caller's data, the time and line figures.
std::string CodeLine(ScreenMaker& make, std::size_t) {
  static const char* const kCodes[] = {"\x06" "A", "\x06" "B", "\x06" "W", "\x0b" "O",
                                       "\x0b" "I", "\x0b" "J", "\x0b" "R"};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = std::string("\x0b[") + kHex[make.Pick(0, 7)] + kHex[make.Pick(0, 15)];
  const int codes = make.Pick(3, 6);
  for (int i = 0; i < codes; ++i) {
    line += make.Words(make.Pick(3, 12)) + " ";
    line += kCodes[make.Pick(0, sizeof kCodes / sizeof kCodes[0] - 1)];
    if (make.Pick(0, 2) == 0)
      line += std::string("\x0b[") + kHex[make.Pick(0, 15)] + kHex[make.Pick(0, 15)];
  }
  return line;
}

// Plain lines, each 2 KiB of them after a clear.
std::string ClearedLine(ScreenMaker& make, std::size_t sizeSoFar) {
  std::string line;
  if (sizeSoFar - make.lastClear >= 2048) {
    line = kClear;
    make.lastClear = sizeSoFar;
  }
  return line + make.Words(make.Pick(30, 79));
}

std::string Screen(LineMaker makeLine) {
  ScreenMaker make;
  std::string file = std::string(kStartMark) + "\r\n";
  while (file.size() < kScreenBytes - 128) file += makeLine(make, file.size()) + "\r\n";
  return file + kEndMark + "\r\n";
}

struct Content {
  const char* name;
  LineMaker makeLine;
  double goals[4];  // median ratio wanted on each line kind, in the order of kLines
};

const Content kContents[] = {
    {"plain ASCII text, lines of 30-79 characters", PlainLine, {0.8, 0.7, 0.6, 0.8}},
    {"CP437 shade and box art", ShadeLine, {0.8, 0.7, 0.6, 0.8}},
    {"ANSI art: a colour every 2-8 glyphs, cursor moves", AnsiLine, {0.4, 0.4, 0.3, 0.4}},
    {"the door's own codes on every line", CodeLine, {0.1, 0.1, 0.1, 0.1}},
    {"plain text with ESC[2J every 2 KiB", ClearedLine, {0.5, 0.5, 0.5, 0.5}},
};

// ---- the lines ----

struct LineKind {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  bool local;
};

const LineKind kLines[] = {
    {"socket", {}, false},
    {"telnet", {{"DOOR_TELNET", "ON"}}, false},
    {"UTF-8", {{"DOOR_CHARSET", "UTF-8"}}, false},
    {"local, transcript to a pipe", {}, true},
};

// A local session: the drop file names COM0, the sysop's keys come on standard input (a
// socket) and the transcript leaves on standard output (a pipe), read here as the line.
BenchChild StartLocal(const std::string& program, const std::vector<std::string>& args,
                      const std::string& directory, int& keysFd) {
  int keys[2] = {-1, -1};
  int transcript[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, keys) != 0 ||
      pipe2(transcript, O_CLOEXEC) != 0) {
    std::perror("local session");
    std::exit(1);
  }
  fcntl(transcript[0], F_SETPIPE_SZ, kLineBufferBytes);
  BenchChild child;
  child.startedNs = NowNs();
  child.pid = fork();
  if (child.pid == 0) {
    dup2(keys[1], STDIN_FILENO);
    dup2(transcript[1], STDOUT_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(keys[1]);
  close(transcript[1]);
  keysFd = keys[0];
  child.callerFd = transcript[0];
  return child;
}

const std::vector<std::pair<std::string, std::string>>& NoEnvironment() {
  static const std::vector<std::pair<std::string, std::string>> none;
  return none;
}

struct Started {
  BenchChild child;
  int keysFd = -1;
};

Started Start(const LineKind& line, const std::string& program,
              const std::vector<std::string>& args, const std::string& directory) {
  Started started;
  const bool door = program == DoorBinary();
  if (line.local) started.child = StartLocal(program, args, directory, started.keysFd);
  else
    started.child = StartChild(program, args, directory, door ? line.env : NoEnvironment(),
                               true, !door, kLineBufferBytes);
  return started;
}

// Ends the run (the door waits at its prompt after the screen); its peak memory in KiB.
long Finish(Started& started) {
  const long peakKb = ChildPeakRssKb(started.child.pid);
  KillChild(started.child);
  if (started.keysFd >= 0) close(started.keysFd);
  return peakKb;
}

// One door run that keeps every byte; the screen as the line carried it.
std::string RecordDoor(const LineKind& line, const std::string& directory) {
  Started door = Start(line, DoorBinary(), {}, directory);
  std::string all;
  SpanReader reader;
  reader.Record(door.child.callerFd, kEndMark, all, kTimeoutMs);
  Finish(door);
  const std::size_t start = all.find(kStartMark);
  const std::size_t end = all.find(kEndMark, start == std::string::npos ? 0 : start);
  if (start == std::string::npos || end == std::string::npos) return {};
  return all.substr(start, end + sizeof kEndMark - 1 - start);
}

struct Round {
  double seconds = 0;
  long maxRssKb = 0;
};

Round TimeRun(const LineKind& line, const std::string& program,
              const std::vector<std::string>& args, const std::string& directory,
              std::size_t length, SpanReader& reader) {
  Started run = Start(line, program, args, directory);
  const TimedSpan span =
      reader.Read(run.child.callerFd, kStartMark, length, kEndMark, kTimeoutMs);
  Round round;
  round.maxRssKb = Finish(run);
  if (span.whole) round.seconds = (span.lastNs - span.firstNs) / 1e9;
  return round;
}

struct RowResult {
  double ratio = -1;  // median t_cat / t_door; -1 when the row was not measured
  bool whole = true;
};

RowResult MeasureRow(const Content& content, std::size_t lineIndex, const VoteBbs& bbs,
                     std::size_t screenBytes) {
  const std::string& directory = bbs.Dir();
  const LineKind& line = kLines[lineIndex];
  const double goal = content.goals[lineIndex];
  const std::string measurement =
      std::string("4 MiB screen: ") + content.name + ", " + line.name + " (door vs cat)";
  if (!Selected(measurement)) return {};
  const std::string sent = RecordDoor(line, directory);
  if (sent.empty()) {
    PrintTextRow(measurement, "-", "-", "-", "", "NOT met: the door did not show the screen");
    return {0, false};
  }
  bbs.WriteFile(kRecordedSpan, sent);
  std::printf("%s: the screen's %zu bytes reach the reader as %zu\n", measurement.c_str(),
              screenBytes, sent.size());
  SpanReader reader;
  std::vector<double> ratios;
  std::vector<double> doorRates;
  std::vector<double> catRates;
  long peakKb = 0;
  bool whole = true;
  const std::vector<std::string> catArgs = {kRecordedSpan};
  TimeRun(line, "/bin/cat", catArgs, directory, sent.size(), reader);  // the page cache
  for (int i = 0; i < Repeats(31); ++i) {
    Round door;
    Round cat;
    if (i % 2 == 0) {
      door = TimeRun(line, DoorBinary(), {}, directory, sent.size(), reader);
      cat = TimeRun(line, "/bin/cat", catArgs, directory, sent.size(), reader);
    } else {
      cat = TimeRun(line, "/bin/cat", catArgs, directory, sent.size(), reader);
      door = TimeRun(line, DoorBinary(), {}, directory, sent.size(), reader);
    }
    peakKb = std::max(peakKb, door.maxRssKb);
    if (door.seconds <= 0 || cat.seconds <= 0) {
      whole = false;
      continue;
    }
    ratios.push_back(cat.seconds / door.seconds);
    doorRates.push_back(sent.size() / door.seconds / 1e6);
    catRates.push_back(sent.size() / cat.seconds / 1e6);
  }
  const double median = Median(ratios);
  const double peakMiB = peakKb / 1024.0;
  char figure[64];
  char reference[64];
  char ratio[64];
  char goalText[96];
  std::snprintf(figure, sizeof figure, "%.0f MB/s, peak %.2f MiB", Median(doorRates), peakMiB);
  std::snprintf(reference, sizeof reference, "%.0f MB/s", Median(catRates));
  std::snprintf(ratio, sizeof ratio, "%.3f (%.3f-%.3f)", median,
                ratios.empty() ? 0 : ratios.front(), ratios.empty() ? 0 : ratios.back());
  std::snprintf(goalText, sizeof goalText, "at least %.1f of cat, peak under 4 MiB", goal);
  std::string verdict = median >= goal ? "met" : "BELOW";
  if (peakMiB >= 4) verdict += ", peak memory NOT met";
  if (!whole) verdict += ", a round did not get the whole screen";
  PrintTextRow(measurement, figure, reference, ratio, goalText, verdict);
  return {median, whole};
}

}  // namespace

int main() {
  VoteBbs lineBbs;
  DorinfoFields caller;
  caller.Port = "COM1";
  caller.FirstName = "Vera";
  caller.LastName = "Voter";
  caller.Security = kVoterLevel;
  caller.Graphics = 1;  // ANSI art is shown to ANSI callers
  lineBbs.WriteDorinfo(caller);
  VoteBbs localBbs;
  caller.Port = "COM0";
  localBbs.WriteDorinfo(caller);

  constexpr std::size_t kContentCount = sizeof kContents / sizeof kContents[0];
  constexpr std::size_t kLineCount = sizeof kLines / sizeof kLines[0];
  double ratios[kContentCount][kLineCount] = {};
  bool allWhole = true;
  for (std::size_t c = 0; c < kContentCount; ++c) {
    const std::string screen = Screen(kContents[c].makeLine);
    lineBbs.WriteFile("VOTEWEL1.ANS", screen);
    localBbs.WriteFile("VOTEWEL1.ANS", screen);
    for (std::size_t l = 0; l < kLineCount; ++l) {
      const RowResult row = MeasureRow(kContents[c], l, kLines[l].local ? localBbs : lineBbs,
                                       screen.size());
      ratios[c][l] = row.ratio;
      allWhole = allWhole && row.whole;
    }
  }
  std::printf("\nmedian t_cat / t_door, goal in brackets (BELOW: under its goal)\n");
  std::printf("| screen content | socket | telnet | UTF-8 | local |\n|---|---|---|---|---|\n");
  for (std::size_t c = 0; c < kContentCount; ++c) {
    std::printf("| %s |", kContents[c].name);
    for (std::size_t l = 0; l < kLineCount; ++l) {
      if (ratios[c][l] < 0) std::printf(" - |");
      else
        std::printf(" %.3f (%.1f)%s |", ratios[c][l], kContents[c].goals[l],
                    ratios[c][l] >= kContents[c].goals[l] ? "" : " BELOW");
    }
    std::printf("\n");
  }
  return allWhole ? 0 : 1;
}
