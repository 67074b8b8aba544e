#pragma once
// A PostgreSQL server of the test's own: initdb into a temporary folder, a Unix socket with
// trust for the setup, 127.0.0.1 with password checks, stopped and removed at the end.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pelmaris::data::testing {

class PostgresServer {
 public:
  static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

  static bool Available() { return std::filesystem::exists(std::string(kBin) + "/initdb"); }

  // Empty when the server started; else what went wrong.
  std::string Start() {
    std::string pattern = "/tmp/pelmaris-pg-XXXXXX";
    root_ = mkdtemp(pattern.data());
    std::filesystem::permissions(root_, std::filesystem::perms::all);
    port_ = FreePort();
    const std::string data = root_ + "/data";
    if (Run("initdb -D " + data + " -A trust -U postgres -E UTF8 --locale=C") != 0) return "initdb failed";
    std::ofstream(data + "/pg_hba.conf") << "local all all trust\nhost all all 127.0.0.1/32 scram-sha-256\n";
    const std::string options = "-k " + root_ + " -p " + std::to_string(port_) + " -c listen_addresses=127.0.0.1";
    if (Run("pg_ctl -D " + data + " -l " + root_ + "/log -w -o '" + options + "' start") != 0) {
      return "pg_ctl start failed";
    }
    started_ = true;
    return {};
  }

  ~PostgresServer() {
    if (started_) Run("pg_ctl -D " + root_ + "/data -m immediate -w stop");
    if (!root_.empty()) {
      std::error_code error;
      std::filesystem::remove_all(root_, error);
    }
  }

  // Through the socket as the superuser (trusted).
  std::u16string SocketConnectionString() const {
    return Utf16("Provider=MSDASQL;Driver={PostgreSQL Unicode};Servername=" + root_ + ";Port=" +
                 std::to_string(port_) + ";Database=postgres;UID=postgres;");
  }
  // Over TCP, where the password is checked.
  std::u16string TcpConnectionString(const std::string& user, const std::string& password) const {
    return Utf16("Provider=MSDASQL;Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=" + std::to_string(port_) +
                 ";Database=postgres;UID=" + user + ";PWD=" + password + ";");
  }

 private:
  static std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

  // initdb and pg_ctl refuse to run as root.
  int Run(const std::string& command) const {
    const std::string line = std::string(kBin) + "/" + command + " >>" + root_ + "/setup.log 2>&1";
    const std::string full = geteuid() == 0 ? "runuser -u postgres -- sh -c \"" + line + "\"" : line;
    if (geteuid() == 0) std::system(("chown -R postgres " + root_).c_str());
    return std::system(full.c_str());
  }

  static int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
  }

  std::string root_;
  int port_ = 0;
  bool started_ = false;
};

}  // namespace pelmaris::data::testing
