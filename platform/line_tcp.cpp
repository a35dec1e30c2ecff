// The caller's line as a TCP connection that the door opens to HOST:PORT.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix_fossil.h"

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

bool ConnectWithTimeout(int fd, const sockaddr* address, socklen_t length) {
  if (connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd pfd{fd, POLLOUT, 0};
  if (poll(&pfd, 1, kConnectTimeoutMs) <= 0) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

int ConnectTo(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd >= 0 && !ConnectWithTimeout(fd, ai->ai_addr, ai->ai_addrlen)) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

std::unique_ptr<LineDevice> OpenTcpLine(std::string_view hostAndPort) {
  std::size_t colon = hostAndPort.rfind(':');
  if (colon == std::string_view::npos) return nullptr;
  std::string host(hostAndPort.substr(0, colon));
  std::string port(hostAndPort.substr(colon + 1));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty() || port.empty()) return nullptr;
  int fd = ConnectTo(host, port);
  if (fd < 0) return nullptr;
  int on = 1;
  // Keys and echoes are single bytes: no waiting to fill a segment.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::make_unique<TcpLine>(fd);
}
