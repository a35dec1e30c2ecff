// A caller's line that cannot be opened: the door says the FOSSIL is missing and ends with 0, as
// it always did, and one line on standard error names the setting and what went wrong.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

// A loopback port on which nothing listens: a connection to it is refused. The socket stays
// bound for the test so that no one else takes the port.
class RefusingPort {
 public:
  RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// What the resolver says of a name that does not exist, which depends on the machine's set-up.
std::string ResolverReason(const char* host) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int err = getaddrinfo(host, "23", &hints, &found);
  if (err == 0) freeaddrinfo(found);
  return err == 0 ? "" : gai_strerror(err);
}

struct FailureCase {
  const char* name;
  // Sets the line up (DOOR_COMn in the options, the drop file's port) and gives the line the
  // door must write on standard error, without its end.
  std::function<std::string(VoteBbs&, DoorProcessOptions&)> prepare;
  const char* mustNotExist = nullptr;  // a device the case counts on being absent
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string SetCom1(DoorProcessOptions& options, const std::string& value) {
  options.env.emplace_back("DOOR_COM1", value);
  return "tvote: COM1 (DOOR_COM1=" + value + "): ";
}

const FailureCase kFailures[] = {
    {"NoSuchDevice",
     [](VoteBbs& b, DoorProcessOptions& o) {
       return SetCom1(o, b.Path("ttyNOPE")) + "No such file or directory";
     }},
    {"PathIsNoTerminal",
     [](VoteBbs& b, DoorProcessOptions& o) {
       return SetCom1(o, b.Path("TVOTE.DAT")) + "not a serial device or terminal";
     }},
    {"DescriptorNotOpen",
     [](VoteBbs&, DoorProcessOptions& o) {
       return SetCom1(o, "fd:7") + "descriptor 7 is not open";
     }},
    // Descriptors the door opens for itself at start (its wake pipe) are never taken for one
    // the BBS did not hand over.
    {"DescriptorThreeNotHandedOver",
     [](VoteBbs&, DoorProcessOptions& o) {
       return SetCom1(o, "fd:3") + "descriptor 3 is not open";
     }},
    {"DescriptorFourNotHandedOver",
     [](VoteBbs&, DoorProcessOptions& o) {
       return SetCom1(o, "fd:4") + "descriptor 4 is not open";
     }},
    {"DescriptorNotANumber",
     [](VoteBbs&, DoorProcessOptions& o) {
       return SetCom1(o, "fd:three") + "not a descriptor number (fd:N, such as fd:3)";
     }},
    {"TcpRefused",
     [](VoteBbs&, DoorProcessOptions& o) {
       static RefusingPort port;
       return SetCom1(o, "tcp:127.0.0.1:" + std::to_string(port.Port())) + "Connection refused";
     }},
    {"TcpUnknownHost",
     [](VoteBbs&, DoorProcessOptions& o) {
       return SetCom1(o, "tcp:no-such-host.invalid:23") + ResolverReason("no-such-host.invalid");
     }},
    {"TcpWithoutPort",
     [](VoteBbs&, DoorProcessOptions& o) {
       return SetCom1(o, "tcp:localhost") +
              "not HOST:PORT (tcp:HOST:PORT, such as tcp:127.0.0.1:2323)";
     }},
    {"UnsetIsTheSerialPortOfItsNumber",
     [](VoteBbs& b, DoorProcessOptions&) {
       DorinfoFields fields;
       fields.Port = "COM2";
       fields.FirstName = "Vera";
       fields.LastName = "Voter";
       fields.Security = kVoterLevel;
       b.WriteDorinfo(fields);
       return std::string("tvote: COM2 (DOOR_COM2 unset, so /dev/ttyS1): No such file or directory");
     },
     "/dev/ttyS1"},
};

class LineOpenFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LineOpenFailure, IsAMissingFossilWithTheReasonOnStandardError) {
  struct stat st{};
  const char* absent = GetParam().mustNotExist;
  if (absent != nullptr && stat(absent, &st) == 0) GTEST_SKIP() << "this machine has " << absent;
  VoteBbs bbs;
  DoorProcessOptions options = bbs.Door();
  options.line = CallerLine::None;
  const std::string expected = GetParam().prepare(bbs, options);
  DoorProcess door(options);
  EXPECT_EQ(door.Wait(kDoorTimeoutMs + 10000), 0);
  EXPECT_TRUE(Contains(door.StdoutText(), "\aWARNING!  Fossil not detected!\r\n"))
      << door.StdoutText();
  EXPECT_EQ(door.StderrText(), expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(Door, LineOpenFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
