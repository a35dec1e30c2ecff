#include "platform/line/telnet_line.h"

#include <libtelnet.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/line/byte_widening.h"
#include "util/cpu_features.h"

#if defined(TVOTE_X86_VECTORS)
#include <immintrin.h>
#endif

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

namespace {

// Where a step of the escaping stopped: the next byte to escape and where it goes. Returned, not
// passed by reference, so that the stores of bytes need not be taken to move the pointers.
struct Escaping {
  const char* in;
  char* out;
};

// Eight bytes at a time: a word is copied whole, and at its first 0xFF the doubling goes in and
// the next word starts just after that byte. Stops with fewer than eight bytes left.
Escaping EscapeWords(const char* in, const char* end, char* out) {
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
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
  return {in, out};
}

#if defined(TVOTE_X86_VECTORS)
// For each pattern of 0xFF places in eight bytes: the shuffle that widens them by a second copy
// of each 0xFF.
constexpr auto kWidenings = [] {
  std::array<std::array<std::uint8_t, 16>, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::size_t k = 0;
    for (std::uint8_t j = 0; j < 8; ++j) {
      table[mask][k++] = j;
      if ((mask >> j & 1) != 0) table[mask][k++] = j;
    }
    while (k < 16) table[mask][k++] = 0x80;
  }
  return table;
}();

// A bit for each 0xFF of 32 bytes.
[[gnu::target("avx2")]] inline std::uint64_t IacsIn(__m256i bytes) {
  const __m256i iacs = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xFF)));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(iacs));
}

// 64 bytes at a step: copied whole without an 0xFF, else widened eight at a time through a
// shuffle, with no branch on where the 0xFFs stand (in art they are too common and too
// scattered to guess). Stops with fewer than 64 bytes left.
[[gnu::target("avx2")]] Escaping EscapeAvx2(const char* in, const char* end, char* out) {
  while (end - in >= 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    std::uint64_t iacs = IacsIn(low) | IacsIn(high) << 32;
    if (iacs == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), high);
      in += 64;
      out += 64;
      continue;
    }
    for (int eighth = 0; eighth < 8; ++eighth, in += 8, iacs >>= 8) {
      const auto mask = static_cast<unsigned>(iacs & 0xFF);
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
      const __m128i widen =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kWidenings[mask].data()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, widen));
      out += 8 + std::popcount(mask);
    }
  }
  return {in, out};
}

// Each byte given two places, both kept for an 0xFF. In art most blocks of 64 hold one or two.
struct IacDoubling {
  static constexpr unsigned kWidth = 2;
  static constexpr unsigned kBlocksCopiedTogether = 2;

  [[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] static __mmask64 Iacs(__m512i bytes) {
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xFF)));
  }
  [[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] static __mmask64 Changed(__m512i block) {
    return Iacs(block);
  }
  // A byte's first place reads as 0xFF, so one comparison finds all kept places.
  [[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] static __mmask64 Code(__m512i& places) {
    return Iacs(_mm512_or_si512(places, _mm512_set1_epi16(0x00FF)));
  }
};
#endif

}  // namespace

char* TelnetCodec::PutEscaped(std::string_view bytes, char* out) {
  return PutEscaped(bytes, out, WidestVectorPath());
}

char* TelnetCodec::PutEscaped(std::string_view bytes, char* out, VectorPath path) {
  Escaping at{bytes.data(), out};
  const char* const end = bytes.data() + bytes.size();
#if defined(TVOTE_X86_VECTORS)
  if (path == VectorPath::Avx512) return byte_widening::Widen<IacDoubling>(at.in, end, at.out);
  if (path == VectorPath::Avx2) at = EscapeAvx2(at.in, end, at.out);
#endif
  at = EscapeWords(at.in, end, at.out);
  for (; at.in != end; ++at.in) {
    at.out[0] = at.out[1] = *at.in;
    at.out += 1 + (*at.in == '\xFF');
  }
  return at.out;
}

void TelnetCodec::Send(std::string_view bytes, std::string& toLine) {
  const std::size_t start = toLine.size();
  toLine.resize(start + EscapedRoom(bytes.size()));
  char* const end = PutEscaped(bytes, toLine.data() + start);
  toLine.resize(static_cast<std::size_t>(end - toLine.data()));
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
