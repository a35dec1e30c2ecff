// The telnet codec's own requests and how it keeps each option's state, and subnegotiations
// longer than it keeps.
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/line/telnet_line.h"

namespace {

using namespace std::literals;

// Telnet commands are built and compared as plain char, so 0xFF here equals the same byte in a
// std::string even where char is signed; comparing with the int 0xFF would fail there.
constexpr char kIac = '\xFF';
constexpr char kWill = '\xFB';
constexpr char kWont = '\xFC';
constexpr char kDo = '\xFD';
constexpr char kDont = '\xFE';
constexpr char kEcho = '\x01';
constexpr char kSga = '\x03';

// The braces list three chars, so the result is three bytes long even for an option of zero.
std::string Cmd(char verb, char option) { return {kIac, verb, option}; }

// The order counts, because the first test compares these nine bytes exactly with what Start
// writes.
const std::string kRequests = Cmd(kWill, kEcho) + Cmd(kWill, kSga) + Cmd(kDo, kSga);

// Feeds the codec and returns what it answers; the caller's data goes to `data`.
std::string Feed(TelnetCodec& codec, std::string_view raw, std::string* data = nullptr) {
  // Fresh strings for each call keep one call's answer apart from the last, while `data` is
  // appended to, so a caller feeding pieces collects the whole stream.
  std::string keys;
  std::string answer;
  codec.Receive(raw, keys, answer);
  if (data != nullptr) *data += keys;
  return answer;
}

TEST(TelnetNegotiationTest, TheDoorAsksOnceForCharacterMode) {
  TelnetCodec codec;
  std::string out;
  codec.Start(out);
  EXPECT_EQ(out, kRequests);
}

// The answer leaves out the opening requests, which Start writes to a separate string.
struct ExchangeCase {
  const char* name;
  std::string client;  // what the client sends after the door's requests
  std::string answer;  // what the door answers
};

TEST(TelnetNegotiationTest, EachOptionKeepsItsStateSoNothingIsAnsweredTwice) {
  const ExchangeCase cases[] = {
      {"the client agrees", Cmd(kDo, kEcho) + Cmd(kDo, kSga) + Cmd(kWill, kSga), ""},
      {"the client agrees twice",
       Cmd(kDo, kEcho) + Cmd(kDo, kSga) + Cmd(kWill, kSga) + Cmd(kDo, kEcho) + Cmd(kDo, kSga) +
           Cmd(kWill, kSga),
       ""},
      {"the client refuses", Cmd(kDont, kEcho) + Cmd(kDont, kSga) + Cmd(kWont, kSga), ""},
      {"the client refuses twice",
       Cmd(kDont, kEcho) + Cmd(kWont, kSga) + Cmd(kDont, kEcho) + Cmd(kWont, kSga), ""},
      {"agreed, then switched off once",
       Cmd(kDo, kEcho) + Cmd(kDont, kEcho) + Cmd(kDont, kEcho), Cmd(kWont, kEcho)},
      {"switched off, then asked again",
       Cmd(kDo, kEcho) + Cmd(kDont, kEcho) + Cmd(kDo, kEcho) + Cmd(kDo, kEcho),
       Cmd(kWont, kEcho) + Cmd(kWill, kEcho)},
      {"the client's SGA switched off",
       Cmd(kWill, kSga) + Cmd(kWont, kSga) + Cmd(kWont, kSga), Cmd(kDont, kSga)},
      {"the client offers to echo", Cmd(kWill, kEcho), Cmd(kDont, kEcho)},
      {"unsupported options are refused", Cmd(kDo, '\x18') + Cmd(kWill, '\x1F'),
       Cmd(kWont, '\x18') + Cmd(kDont, '\x1F')},
  };
  for (const ExchangeCase& c : cases) {
    TelnetCodec codec;
    std::string out;
    // Start leaves the door's three requests open, so a first DO ECHO is the client's reply to
    // WILL ECHO and gets no answer. Only a change after that is answered: DO, DONT, DONT for ECHO
    // yields a single WONT.
    codec.Start(out);
    std::string data;
    EXPECT_EQ(Feed(codec, c.client, &data), c.answer) << c.name;
    EXPECT_EQ(data, "") << c.name;
  }
}

// A client that answers every command it gets, by a fixed rule; the exchange must come to rest.
std::string Respond(std::string_view fromDoor, const std::function<char(char)>& rule) {
  std::string reply;
  // Adding to i avoids the unsigned wrap that size() - 3 would give on short input. The walk stops
  // at an incomplete command or a byte that is not IAC.
  for (std::size_t i = 0; i + 3 <= fromDoor.size() && fromDoor[i] == kIac; i += 3) {
    reply += Cmd(rule(fromDoor[i + 1]), fromDoor[i + 2]);
  }
  return reply;
}

TEST(TelnetNegotiationTest, ClientsThatAnswerEverythingDoNotLoop) {
  // Each rule maps the door's verb to the client's reply. The contradicting client turns WONT into
  // DO and DONT into WILL, so a door that answered each of those would never finish.
  const std::pair<const char*, std::function<char(char)>> clients[] = {
      {"agrees", [](char verb) { return verb == kWill ? kDo : verb == kDo ? kWill
                                        : verb == kWont ? kDont : kWont; }},
      {"refuses", [](char verb) { return verb == kWill || verb == kWont ? kDont : kWont; }},
      {"contradicts", [](char verb) { return verb == kWill ? kDont : verb == kDo ? kWont
                                             : verb == kWont ? kDo : kWill; }},
  };
  for (const auto& [name, rule] : clients) {
    TelnetCodec codec;
    std::string fromDoor;
    codec.Start(fromDoor);
    int rounds = 0;
    // The cap of ten ends the test even if the exchange loops. For the agreeing client, round one
    // sends DO ECHO, DO SGA, WILL SGA; the codec stays silent and the count is 1.
    while (!fromDoor.empty() && rounds < 10) {
      fromDoor = Feed(codec, Respond(fromDoor, rule));
      ++rounds;
    }
    EXPECT_TRUE(fromDoor.empty()) << name;
    EXPECT_LE(rounds, 3) << name;
  }
}

struct SubCase {
  const char* name;
  std::string raw;
  std::string data;
  std::string answer;
};

TEST(TelnetNegotiationTest, ASubnegotiationLongerThanTheBufferIsSkippedToItsEnd) {
  const std::string sb = "\xFF\xFA\x18"s;  // IAC SB TTYPE
  const std::string se = "\xFF\xF0"s;
  const std::string longText(4 * kSubnegotiationLimit + 7, 'k');
  // Each FF FF pair stands for one data byte, so the content exceeds the limit even after
  // unescaping.
  std::string escapedFFs;
  for (std::size_t i = 0; i < 3 * kSubnegotiationLimit; ++i) escapedFFs += "\xFF\xFF"s;
  // The s suffix keeps the NUL in front of VT100, and the split literal before "b" stops the hex
  // escape from taking b as a digit. Where another command cuts the subnegotiation short, that
  // command must still be answered and "ok" must arrive as data.
  const SubCase cases[] = {
      {"short", sb + "\x00VT100"s + se + "ok", "ok", ""},
      {"short with an escaped FF", sb + "a\xFF\xFF" "b"s + se + "ok", "ok", ""},
      {"long", sb + longText + se + "ok", "ok", ""},
      {"long, all escaped FF", sb + escapedFFs + se + "ok", "ok", ""},
      {"long, ended by another command", sb + longText + Cmd(kWill, '\x1F') + "ok", "ok",
       Cmd(kDont, '\x1F')},
      {"short, ended by another command", sb + "ab" + Cmd(kWill, '\x1F') + "ok", "ok",
       Cmd(kDont, '\x1F')},
      {"two long ones", sb + longText + se + "o" + sb + escapedFFs + se + "k", "ok", ""},
  };
  for (const SubCase& c : cases) {
    // One-byte and seven-byte pieces split commands and FF pairs between calls, so the codec has
    // to remember a pending IAC. Each size starts with a new codec, and substr shortens the last
    // piece.
    for (std::size_t piece : {c.raw.size(), std::size_t{1}, std::size_t{7}, std::size_t{4099}}) {
      TelnetCodec codec;
      std::string data;
      std::string answer;
      for (std::size_t at = 0; at < c.raw.size(); at += piece) {
        answer += Feed(codec, std::string_view(c.raw).substr(at, piece), &data);
      }
      EXPECT_EQ(data, c.data) << c.name << " in pieces of " << piece;
      EXPECT_EQ(answer, c.answer) << c.name << " in pieces of " << piece;
    }
  }
}

}  // namespace
