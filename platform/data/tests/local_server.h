#pragma once
// What a test's own database server needs: a loopback port nobody listens on, and a folder
// the server can use.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelmaris::data::testing {

// Free at the time of asking (TCP, or UDP with SOCK_DGRAM); a tiny race remains until the
// server binds it.
inline int FreeLoopbackPort(int socket_type = SOCK_STREAM) {
  const int fd = socket(AF_INET, socket_type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Where a server's folder goes whatever TMPDIR says: the server's own user must reach it, and
// a Unix socket path in it must stay under 108 bytes.
inline constexpr const char* kServerFolderParent = "/tmp";

}  // namespace pelmaris::data::testing
