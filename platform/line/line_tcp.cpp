// The caller's line as a TCP connection that the door opens to HOST:PORT.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/line/line_device.h"

namespace {

class TcpLine : public LineDevice {
 public:
  explicit TcpLine(int fd) : fd_(fd) {}
  ~TcpLine() override { close(fd_); }
  int InputFd() const override { return fd_; }
  int OutputFd() const override { return fd_; }

 private:
  int fd_;
};

// A BBS that does not answer in this time is not there: a missing FOSSIL, not a hang.
constexpr int kConnectTimeoutMs = 10000;

// 0 when connected, else the errno of the failure.
int ConnectWithTimeout(int fd, const sockaddr* address, socklen_t length) {
  if (connect(fd, address, length) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd pfd{fd, POLLOUT, 0};
  int ready = poll(&pfd, 1, kConnectTimeoutMs);
  if (ready < 0) return errno;
  if (ready == 0) return ETIMEDOUT;
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

// The connected socket, or -1 with `failure` saying why (the last address's reason).
int ConnectTo(const std::string& host, const std::string& port, std::string& failure) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int err = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); err != 0) {
    failure = err == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(err);
    return -1;
  }
  int fd = -1;
  for (addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      failure = std::strerror(errno);
      continue;
    }
    if (int err = ConnectWithTimeout(fd, ai->ai_addr, ai->ai_addrlen); err != 0) {
      failure = std::strerror(err);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

LineOpening OpenTcpLine(std::string_view hostAndPort) {
  constexpr const char* kForm = "not HOST:PORT (tcp:HOST:PORT, such as tcp:127.0.0.1:2323)";
  std::size_t colon = hostAndPort.rfind(':');
  if (colon == std::string_view::npos) return LineOpening::Failed(kForm);
  std::string host(hostAndPort.substr(0, colon));
  std::string port(hostAndPort.substr(colon + 1));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty() || port.empty()) return LineOpening::Failed(kForm);
  std::string failure;
  int fd = ConnectTo(host, port, failure);
  if (fd < 0) return LineOpening::Failed(failure);
  int on = 1;
  // Keys and echoes are single bytes: no waiting to fill a segment.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return LineOpening::Opened(std::make_unique<TcpLine>(fd));
}
