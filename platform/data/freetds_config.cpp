#include "platform/data/freetds_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/cstring.h"

namespace pelmaris::data {
namespace {

constexpr const char* kSystemConfig = "/etc/freetds/freetds.conf";

std::string_view Trim(std::string_view text) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// FreeTDS compares option names without case and blanks ("TDS Version" = "tds version").
std::string OptionName(std::string_view text) {
  std::string name;
  for (char ch : text) {
    if (ch != ' ' && ch != '\t') name += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return name;
}

void Append(FreeTdsServers& to, FreeTdsServers from) {
  to.names.insert(to.names.end(), from.names.begin(), from.names.end());
  to.hosts.insert(to.hosts.end(), from.hosts.begin(), from.hosts.end());
}

void ReadFile(const std::string& path, FreeTdsServers& servers) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return;
  std::ostringstream text;
  text << file.rdbuf();
  Append(servers, ParseFreeTdsConfig(text.str()));
}

}  // namespace

FreeTdsServers ParseFreeTdsConfig(std::string_view text) {
  FreeTdsServers servers;
  bool in_server = false;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::string_view name = Trim(line.substr(1, line.find(']') - 1));
      in_server = !name.empty() && OptionName(name) != "global";
      if (in_server) servers.names.push_back(CString(std::string(name)).Str());
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_server || equals == std::string_view::npos || OptionName(line.substr(0, equals)) != "host") continue;
    const std::string_view host = Trim(line.substr(equals + 1));
    if (!host.empty()) servers.hosts.emplace_back(host);
  }
  return servers;
}

FreeTdsServers ReadFreeTdsConfig() {
  FreeTdsServers servers;
  if (const char* chosen = std::getenv("FREETDSCONF"); chosen && *chosen) {
    ReadFile(chosen, servers);
    return servers;
  }
  if (const char* home = std::getenv("HOME"); home && *home) ReadFile(std::string(home) + "/.freetds.conf", servers);
  ReadFile(kSystemConfig, servers);
  return servers;
}

}  // namespace pelmaris::data
