#pragma once
// A PostgreSQL server of the test's own: initdb into a temporary folder, a Unix socket with
// trust for the setup, 127.0.0.1 with password checks, stopped and removed at the end.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/tests/compiled_locales.h"
#include "platform/data/tests/local_server.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data::testing {

class PostgresServer {
 public:
  static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

  static bool Available() { return std::filesystem::exists(std::string(kBin) + "/initdb"); }

  // Empty when the server started; else what went wrong. The server also knows the given
  // languages' locales in UTF-8 ("pl_PL" for SET lc_monetary TO 'pl_PL.UTF-8').
  std::string Start(const std::vector<std::string>& languages = {}) {
    std::filesystem::permissions(Root(), std::filesystem::perms::all);
    for (const auto& language : languages) {
      if (!::pelmaris::testing::CompileLocale(Root() + "/locales", language)) return "localedef failed for " + language;
    }
    if (!languages.empty()) locales_ = "LOCPATH=" + Root() + "/locales ";
    port_ = FreeLoopbackPort();
    const std::string data = Root() + "/data";
    if (Run("initdb -D " + data + " -A trust -U postgres -E UTF8 --locale=C") != 0) return "initdb failed";
    std::ofstream(data + "/pg_hba.conf") << "local all all trust\nhost all all 127.0.0.1/32 scram-sha-256\n";
    const std::string options = "-k " + Root() + " -p " + std::to_string(port_) + " -c listen_addresses=127.0.0.1";
    if (Run("pg_ctl -D " + data + " -l " + Root() + "/log -w -o '" + options + "' start") != 0) {
      return "pg_ctl start failed";
    }
    started_ = true;
    return {};
  }

  ~PostgresServer() {
    if (started_) Run("pg_ctl -D " + Root() + "/data -m immediate -w stop");
  }

  int Port() const { return port_; }

  // The server's folder: files put here can be read by the server (COPY ... FROM).
  const std::filesystem::path& Folder() const { return folder_.path(); }

  // Runs sql through psql as the superuser; psql's exit code (0 when every statement ran).
  int Psql(const std::string& database, const std::string& sql) const {
    const std::string file = Root() + "/psql.sql";
    std::ofstream(file) << sql;
    return Run("psql -h " + Root() + " -p " + std::to_string(port_) + " -U postgres -d " + database +
               " -v ON_ERROR_STOP=1 -q -f " + file);
  }

  // The rows a query prints as the superuser, tab-separated, or empty when it failed.
  std::string Query(const std::string& database, const std::string& sql) const {
    const std::string file = Root() + "/query.sql", out = Root() + "/query.out";
    std::ofstream(file) << "SET client_encoding TO 'UTF8';\n" << sql;
    const bool ran = Run("psql -h " + Root() + " -p " + std::to_string(port_) + " -U postgres -d " + database +
                         " -v ON_ERROR_STOP=1 -q -At -F '\t' -f " + file + " -o " + out) == 0;
    std::ifstream in(out, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ran ? printed : std::string();
  }

  // Through the socket as the superuser (trusted).
  std::u16string SocketConnectionString(const std::string& database = "postgres",
                                        const std::string& driver = "PostgreSQL Unicode") const {
    return Utf16("Provider=MSDASQL;Driver={" + driver + "};Servername=" + Root() + ";Port=" +
                 std::to_string(port_) + ";Database=" + database + ";UID=postgres;");
  }
  // Over TCP, where the password is checked.
  std::u16string TcpConnectionString(const std::string& user, const std::string& password) const {
    return Utf16("Provider=MSDASQL;Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=" + std::to_string(port_) +
                 ";Database=postgres;UID=" + user + ";PWD=" + password + ";");
  }

 private:
  static std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

  std::string Root() const { return folder_.path().string(); }

  // initdb and pg_ctl refuse to run as root.
  int Run(const std::string& command) const {
    const std::string line = locales_ + std::string(kBin) + "/" + command + " >>" + Root() + "/setup.log 2>&1";
    const std::string full = geteuid() == 0 ? "runuser -u postgres -- sh -c \"" + line + "\"" : line;
    if (geteuid() == 0) std::system(("chown -R postgres " + Root()).c_str());
    return std::system(full.c_str());
  }

  TempFolder folder_{kServerFolderParent};
  std::string locales_;  // the environment that points the server at them
  int port_ = 0;
  bool started_ = false;
};

}  // namespace pelmaris::data::testing
