#pragma once
// Telnet on the caller's connection: the door asks once for character mode (it echoes, and both
// sides suppress go-ahead) and keeps each option's state as RFC 1143 does, so a client that a
// BBS has already put in those modes gets no further replies and nothing loops. Commands from
// the caller never reach the door, requests are answered and refused unless supported, IAC IAC
// is the byte 0xFF, CR LF and CR NUL are one CR, and an 0xFF the door sends goes out doubled.
// A subnegotiation longer than kSubnegotiationLimit is skipped up to its end.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/cpu_features.h"

struct telnet_t;

// More than any option the door could use sends; the rest of a longer one is skipped.
constexpr std::size_t kSubnegotiationLimit = 4096;

class TelnetCodec {
 public:
  TelnetCodec();
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // The door's requests for character mode, appended to `toLine`; once, when the line opens.
  void Start(std::string& toLine);
  // Bytes from the line: the caller's data is appended to `data`, answers to `toLine`.
  void Receive(std::string_view raw, std::string& data, std::string& toLine);
  // The door's bytes, escaped for the line (each 0xFF doubled), appended to `toLine`.
  static void Send(std::string_view bytes, std::string& toLine);
  // The same escaped bytes stored at `out`, which has room for EscapedRoom(bytes.size()) bytes;
  // returns the end of what was stored.
  static char* PutEscaped(std::string_view bytes, char* out);
  // The same on `path`, which the processor must have.
  static char* PutEscaped(std::string_view bytes, char* out, VectorPath path);
  static constexpr std::size_t EscapedRoom(std::size_t size) { return 2 * size + 16; }

  // Called by the protocol parser.
  void OnData(std::string_view bytes);
  void OnSend(std::string_view bytes);

 private:
  // Where the caller's stream stands, as far as subnegotiations go.
  enum class Scan : uint8_t { Data, Command, Option, SubOption, Sub, SubIac, Skip, SkipIac };

  void Parse(std::string_view raw);

  telnet_t* telnet_ = nullptr;
  std::string* data_ = nullptr;
  std::string* toLine_ = nullptr;
  bool afterCr_ = false;  // the last data byte was CR: a following LF or NUL belongs to it
  Scan scan_ = Scan::Data;
  std::size_t subLength_ = 0;  // bytes of the current subnegotiation so far
};
