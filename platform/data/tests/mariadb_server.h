#pragma once
// A MariaDB server of the test's own in a temporary folder (TCP on 127.0.0.1, database "shop"
// for the user olap), stopped and removed at the end.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/data/tests/local_server.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data::testing {

class MariaDbServer {
 public:
  static constexpr const char* kDriver = "MariaDB Unicode";

  static bool Available() {
    return std::filesystem::exists("/usr/sbin/mariadbd") &&
           std::system("odbcinst -q -d -n 'MariaDB Unicode' >/dev/null 2>&1") == 0;
  }

  // Empty when the server runs; else what went wrong.
  std::string Start() {
    port_ = FreeLoopbackPort();
    // A server deletes every temporary table file it finds in its temporary folder as it
    // starts: servers of tests running side by side each need a folder of their own.
    std::filesystem::create_directory(Root() + "/tmp");
    const std::string install = "mariadb-install-db --no-defaults --datadir=" + Root() + "/data --user=root "
                                "--auth-root-authentication-method=normal --skip-test-db --innodb-log-file-size=4M "
                                "--tmpdir=" + Root() + "/tmp >" + Root() + "/install.log 2>&1";
    if (std::system(install.c_str()) != 0) return "mariadb-install-db failed: " + InstallLog();
    pid_ = fork();
    if (pid_ == 0) {
      const std::string datadir = "--datadir=" + Root() + "/data";
      const std::string socket = "--socket=" + Root() + "/s.sock";
      const std::string port = "--port=" + std::to_string(port_);
      const std::string log = "--log-error=" + Root() + "/err.log";
      const std::string pid_file = "--pid-file=" + Root() + "/m.pid";
      const std::string tmpdir = "--tmpdir=" + Root() + "/tmp";
      execl("/usr/sbin/mariadbd", "mariadbd", "--no-defaults", datadir.c_str(), "--user=root",
            "--innodb-log-file-size=4M", socket.c_str(), port.c_str(), "--bind-address=127.0.0.1", pid_file.c_str(),
            tmpdir.c_str(), log.c_str(), "--skip-log-bin", "--character-set-server=utf8mb4", static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string ping = "mariadb-admin --no-defaults --socket=" + Root() + "/s.sock -uroot ping >/dev/null 2>&1";
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (std::system(ping.c_str()) == 0) {
        const std::string setup = "mariadb --no-defaults --socket=" + Root() +
                                  "/s.sock -uroot -e \"CREATE DATABASE shop CHARACTER SET utf8mb4; CREATE USER "
                                  "'olap'@'127.0.0.1' IDENTIFIED BY 's3cret'; GRANT ALL ON shop.* TO "
                                  "'olap'@'127.0.0.1';\"";
        return std::system(setup.c_str()) == 0 ? std::string() : "creating the database failed";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "mariadbd did not answer";
  }

  ~MariaDbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  int Port() const { return port_; }

  // Runs sql through the mariadb client as root on the database, in utf8mb4; the rows it
  // printed, tab-separated, or empty when it failed.
  std::string Sql(const std::string& sql) const {
    const std::string file = Root() + "/query.sql", out = Root() + "/query.out";
    std::ofstream(file) << sql;
    const std::string command = "mariadb --no-defaults --socket=" + Root() +
                                "/s.sock -uroot --default-character-set=utf8mb4 -N -B shop <" + file + " >" + out +
                                " 2>&1";
    const bool ran = std::system(command.c_str()) == 0;
    std::ifstream in(out, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ran ? printed : std::string();
  }

  // The keys of a data source for the database, without the driver or the login.
  std::string ServerKeys() const { return "Server=127.0.0.1;Port=" + std::to_string(port_) + ";Database=shop;"; }

  std::string DriverConnectionString() const {
    return "Provider=MSDASQL;Driver={" + std::string(kDriver) + "};" + ServerKeys() + "UID=olap;PWD=s3cret;";
  }

 private:
  std::string Root() const { return folder_.path().string(); }

  std::string InstallLog() const {
    std::ifstream in(Root() + "/install.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  TempFolder folder_{kServerFolderParent};
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace pelmaris::data::testing
