#pragma once
// Telnet on a connection the BBS has already negotiated: commands from the caller never reach
// the door, requests are answered (never started) and refused unless supported, IAC IAC is the
// byte 0xFF, CR LF and CR NUL are one CR, and an 0xFF the door sends goes out doubled.

#include <string>
#include <string_view>

struct telnet_t;

class TelnetCodec {
 public:
  TelnetCodec();
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // Bytes from the line: the caller's data is appended to `data`, answers to `toLine`.
  void Receive(std::string_view raw, std::string& data, std::string& toLine);
  // The door's bytes, escaped for the line, appended to `toLine`.
  void Send(std::string_view bytes, std::string& toLine);

  // Called by the protocol parser.
  void OnData(std::string_view bytes);
  void OnSend(std::string_view bytes);

 private:
  telnet_t* telnet_ = nullptr;
  std::string* data_ = nullptr;
  std::string* toLine_ = nullptr;
  bool afterCr_ = false;  // the last data byte was CR: a following LF or NUL belongs to it
};
