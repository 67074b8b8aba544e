#pragma once
// Finding SQL Server instances with the SQL Server Resolution Protocol: a UDP request to the
// browser service of each machine, which answers with the instances it serves.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmaris::data {

// The browser service's well-known port.
constexpr std::uint16_t kSqlBrowserPort = 1434;

struct SqlBrowserSearch {
  std::uint16_t port = kSqlBrowserPort;
  // Answers come only from machines that run the service; nobody waits longer for a list.
  std::chrono::milliseconds timeout{2000};
  std::vector<std::string> broadcast_addresses;  // IPv4 addresses, one broadcast request to each
  std::vector<std::string> hosts;                // names or IPv4 addresses, asked one by one
};

// The instances that answered within the timeout, named as clients name them: the machine
// for a default instance, "machine\instance" otherwise. Sorted ignoring case, each once. A
// host whose name does not resolve within the timeout is left out; with nothing to ask, the
// answer is at once empty.
std::vector<std::u16string> BrowseSqlServers(const SqlBrowserSearch& search);

// The broadcast addresses of this machine's IPv4 networks that are up.
std::vector<std::string> LocalBroadcastAddresses();

// SQL-DMO's server list: the instances answering on the local networks and on the hosts of
// FreeTDS's configuration, and the servers that configuration names. PELMARIS_SQL_BROWSER_PORT
// replaces the port and PELMARIS_SQL_BROWSER_BROADCAST (blank-separated addresses) the local
// broadcast addresses, so that a test keeps to its own responder.
std::vector<std::u16string> ListAvailableSqlServers();

}  // namespace pelmaris::data
