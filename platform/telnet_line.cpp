/*
 * Runs libtelnet over strings the caller owns: Receive and Send lend their output strings to the
 * codec, and the library's callback fills them before the call returns. The parser and the CR flag
 * outlive a call, so a command or a line end may be split between two reads.
 */
#include "platform/telnet_line.h"

#include <libtelnet.h>

#include <stdexcept>

namespace {

// Options the door accepts when the caller asks: it echoes and sends 8-bit data character by
// character itself. Everything else is refused.
const telnet_telopt_t kSupportedOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

void OnTelnetEvent(telnet_t*, telnet_event_t* event, void* user) {
  auto* codec = static_cast<TelnetCodec*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      codec->OnData(std::string_view(event->data.buffer, event->data.size));
      break;
    case TELNET_EV_SEND:
      codec->OnSend(std::string_view(event->data.buffer, event->data.size));
      break;
    default:
      break;  // commands, negotiations, subnegotiations and warnings stay out of the data
  }
}

}  // namespace

TelnetCodec::TelnetCodec() {
  telnet_ = telnet_init(kSupportedOptions, OnTelnetEvent, 0, this);
  if (telnet_ == nullptr) throw std::bad_alloc();
}

TelnetCodec::~TelnetCodec() { telnet_free(telnet_); }

void TelnetCodec::Receive(std::string_view raw, std::string& data, std::string& toLine) {
  data_ = &data;
  toLine_ = &toLine;
  telnet_recv(telnet_, raw.data(), raw.size());
  // The strings belong to the caller, so the pointers are dropped before they can dangle.
  data_ = nullptr;
  toLine_ = nullptr;
}

void TelnetCodec::Send(std::string_view bytes, std::string& toLine) {
  toLine_ = &toLine;
  telnet_send(telnet_, bytes.data(), bytes.size());
  toLine_ = nullptr;
}

void TelnetCodec::OnData(std::string_view bytes) {
  if (data_ == nullptr) return;
  for (char c : bytes) {
    // Of CR LF the CR is kept and the LF dropped. That LF clears the flag, so in CR LF LF the
    // second LF is data.
    bool lineEndTail = afterCr_ && (c == '\n' || c == '\0');
    afterCr_ = c == '\r';
    if (!lineEndTail) *data_ += c;
  }
}

void TelnetCodec::OnSend(std::string_view bytes) {
  if (toLine_ != nullptr) toLine_->append(bytes);
}
