// The codings of the caller's line held to their byte-at-a-time definition, on each kind of
// screen cut into pieces of many sizes: on their own, and through the real line on a socketpair.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console/cp437_glyphs.h"
#include "platform/line/clear_home.h"
#include "platform/line/cp437_utf8.h"
#include "platform/line/posix_fossil.h"
#include "platform/line/telnet_line.h"
#include "platform/line/transmit_buffer.h"
#include "support/case_name.h"
#include "support/line_reference.h"
#include "support/scoped_env.h"
#include "support/screen_samples.h"

namespace {

using namespace std::literals;

constexpr std::string_view kTelnetStart = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03";

using line_reference::ByteAtATime;
using line_reference::Coding;
using line_reference::Utf8;

// The text cut into pieces whose sizes repeat `sizes`.
std::vector<std::string_view> Pieces(std::string_view text, const std::vector<std::size_t>& sizes) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0, k = 0; at < text.size(); at += pieces.back().size(), ++k) {
    pieces.push_back(text.substr(at, sizes[k % sizes.size()]));
  }
  return pieces;
}

const std::vector<std::vector<std::size_t>> kCuts = {
    {1 << 20}, {1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {4096}, {5000, 1, 70000, 3}};

struct Content {
  ScreenContent kind;
  std::string bytes;
};

const std::vector<Content>& Contents() {
  static const std::vector<Content> contents = [] {
    std::vector<Content> all;
    for (ScreenContent kind : kScreenContents) all.push_back({kind, ScreenSample(kind, 150'000)});
    return all;
  }();
  return contents;
}

std::string CutName(const std::vector<std::size_t>& cut) {
  return "pieces of " + ::testing::PrintToString(cut);
}

TEST(LineCodingTest, EachCodingInPiecesIsTheByteAtATimeDefinition) {
  const Coding utf8{"UTF-8", false, true, false};
  const Coding telnet{"telnet", false, false, true};
  const Coding clearHome{"clear home", true, false, false};
  TelnetCodec codec;
  for (const Content& content : Contents()) {
    for (const auto& cut : kCuts) {
      std::string coded[3];
      ClearHomeFilter filter;
      for (std::string_view piece : Pieces(content.bytes, cut)) {
        AppendCp437AsUtf8(piece, coded[0]);
        codec.Send(piece, coded[1]);
        filter.Pass(piece, coded[2]);
      }
      const char* where = ScreenContentName(content.kind).data();
      EXPECT_EQ(coded[0], ByteAtATime(content.bytes, utf8)) << where << ", " << CutName(cut);
      EXPECT_EQ(coded[1], ByteAtATime(content.bytes, telnet)) << where << ", " << CutName(cut);
      EXPECT_EQ(coded[2], ByteAtATime(content.bytes, clearHome)) << where << ", " << CutName(cut);
    }
  }
}

TEST(LineCodingTest, EveryHighByteAtEveryPlaceInAWordIsCoded) {
  // Glyphs of two and three bytes of UTF-8, and 0xFF, before, inside and after runs of ASCII.
  for (char high : {'\x80', '\x9E', '\xB0', '\xE0', '\xFF'}) {
    for (std::size_t at = 0; at < 20; ++at) {
      for (std::size_t size = at + 1; size <= 20; size += 3) {
        std::string text(size, 'a');
        text[at] = high;
        std::string out = "kept";
        AppendCp437AsUtf8(text, out);
        EXPECT_EQ(out, "kept" + ByteAtATime(text, {"UTF-8", false, true, false}))
            << static_cast<int>(static_cast<uint8_t>(high)) << " at " << at << " of " << size;
      }
    }
  }
}

TEST(LineCodingTest, AClearAtEveryPlaceOfABlockIsFound) {
  // Plain text and ANSI art around it, with and without ESC [ 2 J's look-alikes, over several
  // 64-byte steps.
  for (std::string_view around : {"plain text "sv, "\x1b[0;1m\xDB\x1b[2K\x1b[22J\x1b\x1b[2j"sv,
                                  "\x1b[0;32;42m\xDB\xDC\x1b[12C2"sv}) {
    std::string filler;
    while (filler.size() < 300) filler += around;
    for (std::size_t at = 0; at + 4 <= filler.size(); ++at) {
      std::string block = filler;
      block.replace(at, 4, "\x1b[2J");
      for (std::size_t cut : {block.size(), at + 2, at + 4}) {
        ClearHomeFilter filter;
        std::string out;
        filter.Pass(std::string_view(block).substr(0, cut), out);
        filter.Pass(std::string_view(block).substr(cut), out);
        EXPECT_EQ(out, ByteAtATime(block, {"clear home", true, false, false}))
            << "clear at " << at << ", cut at " << cut << " in " << CaseName(around);
      }
    }
  }
}

TEST(LineCodingTest, TelnetDoublesEvery0xFFWhereverItStands) {
  for (std::string_view text : {""sv, "\xFF"sv, "\xFF\xFF\xFF"sv, "a\xFF"sv, "\xFF" "a"sv,
                                "ab\xFF\xFF" "cd\xFF"sv, "no escape"sv}) {
    std::string out;
    TelnetCodec::Send(text, out);
    EXPECT_EQ(out, ByteAtATime(text, {"telnet", false, false, true})) << CaseName(text);
  }
}

TEST(LineCodingTest, TelnetDoublesRunsOf0xFFAtEveryPlaceOfAStep) {
  // Runs of one to nine 0xFFs starting at each place of texts around one and two steps of the
  // wide path: the edges of its 64 and 8 bytes, and the short tails.
  for (std::size_t size : {31, 32, 33, 40, 63, 64, 65, 70, 97, 129, 140}) {
    for (std::size_t at = 0; at < size; ++at) {
      for (std::size_t run = 1; run <= 9 && at + run <= size; run += 2) {
        std::string text(size, 'x');
        text.replace(at, run, run, '\xFF');
        std::string out = "kept";
        TelnetCodec::Send(text, out);
        EXPECT_EQ(out, "kept" + ByteAtATime(text, {"telnet", false, false, true}))
            << run << " at " << at << " of " << size;
      }
    }
  }
}

// The ways of coding this processor can run, the baseline first.
std::vector<VectorPath> PathsHere() {
  std::vector<VectorPath> paths;
  for (VectorPath path : {VectorPath::Baseline, VectorPath::Avx2, VectorPath::Avx512}) {
    if (path <= WidestVectorPath()) paths.push_back(path);
  }
  return paths;
}

std::string PathName(VectorPath path) {
  return path == VectorPath::Avx512 ? "AVX-512" : path == VectorPath::Avx2 ? "AVX2" : "baseline";
}

// What `put` stores for `text` given exactly `room` bytes; a store past the room fails the test.
template <typename Put>
std::string StoredWithin(std::string_view text, std::size_t room, Put put) {
  constexpr std::size_t kGuard = 128;
  std::string buffer(room + kGuard, '\x5A');
  const char* const end = put(text, buffer.data());
  EXPECT_EQ(buffer.substr(room), std::string(kGuard, '\x5A')) << "stored past its room";
  return buffer.substr(0, static_cast<std::size_t>(end - buffer.data()));
}

// Texts of every length around the vector steps and blocks: from each kind of screen, and every
// byte at every place of a block of ASCII, of glyphs and of 0xFFs.
const std::vector<std::string>& StepTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (const Content& content : Contents()) {
      for (std::size_t size = 0; size <= 200; ++size) {
        all.push_back(content.bytes.substr(size * 701 % 100'000, size));
      }
    }
    for (char around : {'a', '\xDB', '\xFF'}) {
      for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at = 0; at < 70; at += 3) {
          std::string text(70 + byte % 7, around);
          text[at] = static_cast<char>(byte);
          all.push_back(text);
        }
      }
    }
    return all;
  }();
  return texts;
}

// `text` doubled on `path` is what the byte-at-a-time definition gives.
void ExpectTelnetAsDefinition(VectorPath path, const std::string& text) {
  const std::string telnet = StoredWithin(text, TelnetCodec::EscapedRoom(text.size()),
                                          [path](std::string_view bytes, char* out) {
                                            return TelnetCodec::PutEscaped(bytes, out, path);
                                          });
  EXPECT_EQ(telnet, ByteAtATime(text, {"telnet", false, false, true})) << PathName(path) << ", " << CaseName(text);
}

TEST(LineCodingTest, EveryVectorPathCodesAsTheByteAtATimeDefinition) {
  for (VectorPath path : PathsHere()) {
    for (const std::string& text : StepTexts()) {
      const std::string utf8 = StoredWithin(text, Cp437AsUtf8Room(text.size()),
                                            [path](std::string_view bytes, char* out) {
                                              return PutCp437AsUtf8(bytes, out, path);
                                            });
      EXPECT_EQ(utf8, ByteAtATime(text, {"UTF-8", false, true, false}))
          << PathName(path) << ", " << CaseName(text);
      ExpectTelnetAsDefinition(path, text);
    }
  }
}

TEST(LineCodingTest, EveryVectorPathDoublesScattered0xFFAsTheByteAtATimeDefinition) {
  // Spans of two blocks with no 0xFF, one, a few or many, at the blocks' first and last bytes
  // and in runs across them; then every length to 200 at random densities, for the tails.
  std::vector<std::string> texts;
  const std::vector<std::vector<std::size_t>> placings = {
      {}, {0}, {63}, {64}, {127}, {5, 70}, {0, 63, 64, 127}, {1, 2, 30, 31, 32, 33, 100},
      {60, 61, 62, 63, 64, 65, 66}};
  for (const std::vector<std::size_t>& places : placings) {
    for (std::size_t size : {128, 192, 256, 300}) {
      for (std::size_t shift : {0, 64, 128}) {
        std::string text(size, '\xDB');
        for (std::size_t at : places) {
          if (at + shift < size) text[at + shift] = '\xFF';
        }
        texts.push_back(text);
      }
    }
  }
  std::mt19937 random(5);
  for (std::size_t size = 0; size <= 200; ++size) {
    for (unsigned percent : {1, 3, 10, 50, 97}) {
      std::string text(size, '\0');
      for (char& c : text) {
        c = random() % 100 < percent ? '\xFF' : static_cast<char>(random() % 255);
      }
      texts.push_back(text);
    }
  }
  for (VectorPath path : PathsHere()) {
    for (const std::string& text : texts) {
      ExpectTelnetAsDefinition(path, text);
    }
  }
}

TEST(LineCodingTest, EveryVectorPathFindsTheFirstClearWhereverItStands) {
  // A clear at each place of texts over several blocks of 64, among ANSI art with look-alikes
  // and ESCs everywhere, and in plain text; and none at all.
  for (VectorPath path : PathsHere()) {
    for (std::string_view around : {"plain text "sv, "\x1b[0;1m\xDB\x1b[2K\x1b[22J\x1b\x1b[2j"sv,
                                    "\x1b[0;32;42m\xDB\xDC\x1b[12C2"sv}) {
      std::string filler;
      while (filler.size() < 200) filler += around;
      for (std::size_t size : {0, 3, 4, 66, 67, 68, 130, 131, 200}) {
        const std::string_view text = std::string_view(filler).substr(0, size);
        EXPECT_EQ(FindAnsiClear(text, path), std::string_view::npos)
            << PathName(path) << ", " << CaseName(text);
      }
      for (std::size_t at = 0; at + 4 <= filler.size(); ++at) {
        for (std::size_t second : {at + 4, at + 64, filler.size()}) {
          std::string text = filler;
          text.replace(at, 4, "\x1b[2J");
          if (second + 4 <= text.size()) text.replace(second, 4, "\x1b[2J");
          EXPECT_EQ(FindAnsiClear(text, path), at)
              << PathName(path) << ", clear at " << at << " in " << CaseName(around);
        }
      }
    }
  }
}

TEST(TransmitBufferTest, WhatIsLeftAfterShortWritesStaysInOrderAsItGrows) {
  // Written a little at a time and refilled by pieces larger than the room left, so the bytes
  // not yet written move to the front and the buffer grows while some are still waiting.
  TransmitBuffer buffer;
  std::string expected;
  std::string written;
  for (std::size_t round = 0; round < 40; ++round) {
    const std::string piece(round * 997 % 5000 + 1, static_cast<char>('a' + round % 26));
    if (round % 3 == 0) {
      buffer.Append(piece);
    } else {
      char* at = buffer.Room(piece.size() + round);
      piece.copy(at, piece.size());
      buffer.Filled(at + piece.size());
    }
    expected += piece;
    const std::size_t count = buffer.size() * (round % 4) / 4;
    written += buffer.Waiting().substr(0, count);
    buffer.Sent(count);
  }
  written += buffer.Waiting();
  buffer.Sent(buffer.size());
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(written, expected);
}

TEST(Cp437Utf8Test, TextIsItsOwnUtf8OnlyWithNoByteAtOrAbove0x80) {
  EXPECT_TRUE(SameInUtf8(""));
  for (std::size_t size = 1; size <= 40; ++size) {
    const std::string ascii(size, '\x7f');
    EXPECT_TRUE(SameInUtf8(ascii)) << size;
    // A high byte anywhere, in the words read together or in the bytes after them.
    for (std::size_t at = 0; at < size; ++at) {
      for (const char high : {'\x80', '\xb0', '\xff'}) {
        std::string text = ascii;
        text[at] = high;
        EXPECT_FALSE(SameInUtf8(text)) << size << " " << at;
      }
    }
  }
}

TEST(Cp437Utf8Test, EveryGlyphComesBackAsItsByteAndItsNeighboursAreDropped) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t glyph = Cp437Glyph(static_cast<uint8_t>(b));
    Utf8ToCp437 decoder;
    std::string out;
    decoder.Decode(Utf8(glyph), out);
    EXPECT_EQ(out, std::string(1, static_cast<char>(b))) << b;
    // The characters next to it in Unicode have no byte unless they are glyphs themselves.
    for (char32_t next : {glyph - 1, glyph + 1}) {
      bool isGlyph = false;
      for (int other = 0x80; other <= 0xFF; ++other) {
        isGlyph = isGlyph || Cp437Glyph(static_cast<uint8_t>(other)) == next;
      }
      if (next < 0x80 || isGlyph) continue;
      std::string dropped;
      decoder.Decode(Utf8(next), dropped);
      EXPECT_EQ(dropped, "") << std::hex << static_cast<uint32_t>(next);
    }
  }
}

// Everything the far end of a socketpair receives, read on its own thread `chunk` bytes at most
// at a time until `size` bytes have come, the line ends or it has been quiet for long.
class FarEnd {
 public:
  FarEnd(int fd, std::size_t size, std::size_t chunk)
      : thread_([this, fd, size, chunk] {
          char buffer[65536];
          while (got_.size() < size) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 30000) <= 0) return;
            const ssize_t n = recv(fd, buffer, std::min(chunk, sizeof buffer), 0);
            if (n <= 0) return;
            got_.append(buffer, static_cast<std::size_t>(n));
          }
        }) {}
  ~FarEnd() {
    if (thread_.joinable()) thread_.join();
  }
  std::string Received() {
    thread_.join();
    return got_;
  }

 private:
  std::string got_;
  std::thread thread_;
};

// A socket as the line has it, and one with small buffers read a little at a time: the line
// often takes part of a write or none, and the rest waits in the transmit buffer.
struct Wire {
  const char* name;
  int buffer;  // SO_SNDBUF and SO_RCVBUF; 0 leaves the system's
  std::size_t readChunk;
};

struct LineText {
  std::string name;
  std::string bytes;
};

// The screens, and clears close enough that a block holds more runs than one write gathers:
// cut short by them (a screen of clears) or still long enough to be written as they are.
const std::vector<LineText>& LineTexts() {
  static const std::vector<LineText> texts = [] {
    std::vector<LineText> all;
    for (const Content& content : Contents()) all.push_back({std::string(ScreenContentName(content.kind)), content.bytes});
    std::string screenOfClears;
    std::string clearsEvery600;
    while (screenOfClears.size() < 400'000) screenOfClears += "\x1b[2Jx\x1b[2J\x1b";
    for (std::size_t k = 0; clearsEvery600.size() < 400'000; ++k) {
      clearsEvery600 += "\x1b[2J" + std::string(596, static_cast<char>('a' + k % 26));
    }
    all.push_back({"a screen of clears", screenOfClears});
    all.push_back({"a clear every 600 bytes", clearsEvery600});
    return all;
  }();
  return texts;
}

TEST(LineCodingTest, WhatTheLineSendsIsTheByteAtATimeDefinition) {
  const Coding codings[] = {{"plain", true, false, false},
                            {"telnet", true, false, true},
                            {"UTF-8", true, true, false},
                            {"telnet and UTF-8", true, true, true}};
  const Wire wires[] = {{"socket", 0, 65536}, {"short writes", 4096, 1500}};
  for (const Wire& wire : wires) {
    for (const Coding& coding : codings) {
      for (const LineText& content : LineTexts()) {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        if (wire.buffer > 0) {
          for (int fd : fds) {
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &wire.buffer, sizeof wire.buffer);
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wire.buffer, sizeof wire.buffer);
          }
        }
        std::string expected = coding.telnet ? std::string(kTelnetStart) : "";
        expected += ByteAtATime(content.bytes, coding);
        {
          ScopedEnv com("DOOR_COM1", "fd:" + std::to_string(fds[1]));
          ScopedEnv telnet("DOOR_TELNET", coding.telnet ? "ON" : "OFF");
          ScopedEnv charset("DOOR_CHARSET", coding.utf8 ? "UTF-8" : "CP437");
          FarEnd far(fds[0], expected.size(), wire.readChunk);
          PosixFossil fossil(NoteHandedOver(), OutputWaitHooks{});
          FossilRegs regs;
          regs.ax = kFossilInit1C << 8;
          ASSERT_EQ(fossil.Call(regs), kFossilSignature);
          // Blocks of many sizes, the smallest pieces one byte at a time as function 01h.
          std::size_t k = 0;
          for (std::string_view piece : Pieces(content.bytes, {3, 4096, 1, 700, 2, 65536, 13, 131072})) {
            if (++k % 3 == 0) {
              for (char c : piece) {
                regs.ax = static_cast<uint16_t>(kFossilTransmit << 8 | static_cast<uint8_t>(c));
                ASSERT_EQ(fossil.Call(regs) & kFossilSendFailed, 0);
              }
              continue;
            }
            while (!piece.empty()) {
              const FossilBlockWrite wrote = fossil.WriteBlock(0, piece);
              ASSERT_EQ(wrote.status & kFossilSendFailed, 0);
              piece.remove_prefix(wrote.taken);
            }
          }
          fossil.Drain();
          shutdown(fds[1], SHUT_WR);  // all has been sent: the far end reads to the end
          EXPECT_EQ(far.Received(), expected)
              << wire.name << ", " << coding.name << ", " << content.name;
        }
        close(fds[0]);
        close(fds[1]);
      }
    }
  }
}

}  // namespace
