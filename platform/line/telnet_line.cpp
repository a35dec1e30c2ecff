#include "platform/line/telnet_line.h"

#include <libtelnet.h>

#include <bit>
#include <cstdint>
#include <cstring>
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

void TelnetCodec::Start(std::string& toLine) {
  toLine_ = &toLine;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  toLine_ = nullptr;
}

void TelnetCodec::Parse(std::string_view raw) {
  if (!raw.empty()) telnet_recv(telnet_, raw.data(), raw.size());
}

// libtelnet keeps 16 KB of a subnegotiation and reads what comes after that as data; so the
// parser is given at most kSubnegotiationLimit bytes of one, and then its end.
void TelnetCodec::Receive(std::string_view raw, std::string& data, std::string& toLine) {
  data_ = &data;
  toLine_ = &toLine;
  constexpr std::string_view kIac = "\xFF";
  std::size_t runStart = 0;  // the start of the bytes not yet given to the parser
  std::size_t i = 0;
  while (i < raw.size()) {
    auto byte = static_cast<uint8_t>(raw[i]);
    bool taken = true;  // false: the byte is looked at again in the new state
    switch (scan_) {
      case Scan::Data:
        if (byte == TELNET_IAC) scan_ = Scan::Command;
        break;
      case Scan::Command:
        if (byte >= TELNET_WILL && byte <= TELNET_DONT) {
          scan_ = Scan::Option;
        } else {
          scan_ = byte == TELNET_SB ? Scan::SubOption : Scan::Data;
        }
        break;
      case Scan::Option:
        scan_ = Scan::Data;
        break;
      case Scan::SubOption:
        scan_ = Scan::Sub;
        subLength_ = 0;
        break;
      case Scan::Sub:
        if (byte == TELNET_IAC || ++subLength_ > kSubnegotiationLimit) {
          // An IAC waits for the next byte, which says whether it is data or the end.
          Parse(raw.substr(runStart, i - runStart));
          runStart = i + 1;
          scan_ = byte == TELNET_IAC ? Scan::SubIac : Scan::Skip;
        }
        break;
      case Scan::SubIac:
        if (byte == TELNET_IAC && ++subLength_ > kSubnegotiationLimit) {
          runStart = i + 1;
          scan_ = Scan::Skip;
          break;
        }
        Parse(kIac);
        runStart = i;
        // After IAC IAC the subnegotiation goes on; any other command ends it.
        scan_ = byte == TELNET_IAC ? Scan::Sub : Scan::Command;
        taken = byte == TELNET_IAC;
        break;
      case Scan::Skip:
        if (byte == TELNET_IAC) scan_ = Scan::SkipIac;
        runStart = i + 1;
        break;
      case Scan::SkipIac:
        runStart = i + 1;
        if (byte == TELNET_IAC) {
          scan_ = Scan::Skip;
        } else {
          Parse(kIac);
          runStart = i;
          scan_ = Scan::Command;
          taken = false;
        }
        break;
    }
    if (taken) ++i;
  }
  Parse(raw.substr(runStart));
  data_ = nullptr;
  toLine_ = nullptr;
}

// Eight bytes at a time: a word is copied whole, and at its first 0xFF the doubling goes in and
// the next word starts just after that byte.
void TelnetCodec::Send(std::string_view bytes, std::string& toLine) {
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
  const std::size_t start = toLine.size();
  toLine.resize(start + 2 * bytes.size());  // room for every byte doubled
  char* out = toLine.data() + start;
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  while (end - in >= 8) {
    std::uint64_t word;
    std::memcpy(&word, in, sizeof word);
    std::memcpy(out, in, sizeof word);
    // The high bit of each byte that was 0xFF, and of no other.
    const std::uint64_t zero = ~word;
    const std::uint64_t iacs = ~(((zero & kLows) + kLows) | zero | kLows);
    if (iacs == 0) {
      in += 8;
      out += 8;
      continue;
    }
    const int first = (std::endian::native == std::endian::little ? std::countr_zero(iacs)
                                                                   : std::countl_zero(iacs)) / 8;
    out[first + 1] = '\xFF';
    out += first + 2;
    in += first + 1;
  }
  for (; in != end; ++in) {
    out[0] = out[1] = *in;
    out += 1 + (*in == '\xFF');
  }
  toLine.resize(static_cast<std::size_t>(out - toLine.data()));
}

void TelnetCodec::OnData(std::string_view bytes) {
  if (data_ == nullptr) return;
  for (char c : bytes) {
    bool lineEndTail = afterCr_ && (c == '\n' || c == '\0');
    afterCr_ = c == '\r';
    if (!lineEndTail) *data_ += c;
  }
}

void TelnetCodec::OnSend(std::string_view bytes) {
  if (toLine_ != nullptr) toLine_->append(bytes);
}
