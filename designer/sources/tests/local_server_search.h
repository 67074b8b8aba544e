#pragma once
// Keeps the SQL Server dialog's server search on loopback for one test: FreeTDS's
// configuration is the test's own file and the browser requests go to the loopback network's
// broadcast address on a port of the test's own, where BrowserResponder answers.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/tests/sql_browser_responder.h"

class LocalServerSearch {
 public:
  explicit LocalServerSearch(const std::string& freetds_conf = "[global]\n\ttds version = auto\n")
      : port_(pelmaris::data::testing::FreeUdpPort()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "server-search-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    std::ofstream(folder_ / "freetds.conf", std::ios::binary) << freetds_conf;
    Set("FREETDSCONF", (folder_ / "freetds.conf").string());
    Set("PELMARIS_SQL_BROWSER_PORT", std::to_string(port_));
    Set("PELMARIS_SQL_BROWSER_BROADCAST", "127.255.255.255");
  }
  ~LocalServerSearch() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  LocalServerSearch(const LocalServerSearch&) = delete;
  LocalServerSearch& operator=(const LocalServerSearch&) = delete;
  std::uint16_t Port() const { return port_; }

 private:
  void Set(const char* name, const std::string& value) {
    const char* before = std::getenv(name);
    saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }

  std::uint16_t port_;
  std::filesystem::path folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
