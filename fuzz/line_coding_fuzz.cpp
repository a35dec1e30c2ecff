// The caller's line codings on any bytes cut into any pieces: the home after each clear, UTF-8
// and telnet's doubled 0xFF, run over the pieces, give what the byte-at-a-time definition gives;
// appended to strings, and coded in place into a transmit buffer that short writes empty; and
// each vector path the processor has gives what the others give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/line/clear_home.h"
#include "platform/line/cp437_utf8.h"
#include "platform/line/telnet_line.h"
#include "platform/line/transmit_buffer.h"
#include "support/line_reference.h"
#include "util/cpu_features.h"

namespace {

// Each path the processor has, coding the whole input into room it must not pass.
void CompareVectorPaths(std::string_view door) {
  const std::string utf8 = line_reference::ByteAtATime(door, {"UTF-8", false, true, false});
  const std::string telnet = line_reference::ByteAtATime(door, {"telnet", false, false, true});
  for (VectorPath path : {VectorPath::Baseline, VectorPath::Avx2, VectorPath::Avx512}) {
    if (path > WidestVectorPath()) break;
    std::string room(Cp437AsUtf8Room(door.size()), '\0');
    const char* end = PutCp437AsUtf8(door, room.data(), path);
    if (std::string_view(room.data(), static_cast<std::size_t>(end - room.data())) != utf8) std::abort();
    room.assign(TelnetCodec::EscapedRoom(door.size()), '\0');
    end = TelnetCodec::PutEscaped(door, room.data(), path);
    if (std::string_view(room.data(), static_cast<std::size_t>(end - room.data())) != telnet) std::abort();
    if (FindAnsiClear(door, path) != door.find("\x1b[2J")) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t cuts = data[0];
  const std::string_view door = InputText(data + 1, size - 1);
  const line_reference::Coding codings[] = {{"plain", true, false, false},
                                            {"telnet", true, false, true},
                                            {"UTF-8", true, true, false},
                                            {"telnet and UTF-8", true, true, true}};
  for (const line_reference::Coding& coding : codings) {
    ClearHomeFilter filter;
    ClearHomeFilter inPlaceFilter;
    TransmitBuffer transmit;
    std::string written;
    std::string out;
    // Each piece's size follows from the first input byte and the byte the piece starts with.
    for (std::size_t at = 0; at < door.size();) {
      const std::size_t piece = 1 + (cuts + static_cast<uint8_t>(door[at])) * 3 % 256;
      filter.Pass(door.substr(at, piece), [&](std::string_view run) {
        std::string coded;
        if (coding.utf8) {
          AppendCp437AsUtf8(run, coded);
        } else {
          coded = run;
        }
        if (coding.telnet) {
          TelnetCodec::Send(coded, out);
        } else {
          out += coded;
        }
      });
      inPlaceFilter.Pass(door.substr(at, piece), [&](std::string_view run) {
        if (coding.utf8) {
          transmit.Filled(PutCp437AsUtf8(run, transmit.Room(Cp437AsUtf8Room(run.size()))));
        } else if (coding.telnet) {
          transmit.Filled(
              TelnetCodec::PutEscaped(run, transmit.Room(TelnetCodec::EscapedRoom(run.size()))));
        } else {
          transmit.Append(run);
        }
      });
      // A short write takes a part of what waits, as much as the piece's first byte says.
      const std::size_t taken = transmit.size() * static_cast<uint8_t>(door[at]) / 255;
      written += transmit.Waiting().substr(0, taken);
      transmit.Sent(taken);
      at += piece;
    }
    written += transmit.Waiting();
    const std::string expected = line_reference::ByteAtATime(door, coding);
    if (out != expected || written != expected) std::abort();
  }
  CompareVectorPaths(door);
  return 0;
}
