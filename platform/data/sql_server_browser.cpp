/*
 * Lists SQL Server instances by sending UDP requests to browser services and gathering the answers
 * until a deadline. ListAvailableSqlServers takes the targets from the environment, the local
 * networks and FreeTDS's configuration; BrowseSqlServers asks them from one socket, and the
 * configured names are merged in afterwards. A single deadline covers both name lookup and
 * waiting, so slow lookups leave less time for answers. Network failures shorten the list and are
 * not reported.
 */
#include "platform/data/sql_server_browser.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/core/cstring.h"
#include "platform/data/connection_string.h"
#include "platform/data/freetds_config.h"

namespace pelmaris::data {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char kBroadcastRequest = 0x02;  // CLNT_BCAST_EX: every instance of every machine
constexpr unsigned char kUnicastRequest = 0x03;    // CLNT_UCAST_EX: every instance of one machine
constexpr unsigned char kAnswer = 0x05;            // SVR_RESP
constexpr size_t kAnswerHeader = 3;                // the kind and a 16-bit little-endian length
// More than the largest payload of an IPv4 UDP datagram (65507 bytes), so recv does not cut an
// answer short.
constexpr size_t kLargestDatagram = 65536;
constexpr std::u16string_view kDefaultInstance = u"MSSQLSERVER";

// Owns the descriptor; a copy would close it a second time, so copying is disabled. Creation can
// fail, which shows as a negative Fd() that the user has to check.
class UdpSocket {
 public:
  UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    // Without this option the system refuses to send to a broadcast address.
    if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  }
  ~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  int Fd() const { return fd_; }

  // A request that cannot be sent (no route, say) only means no answer from there.
  void Send(in_addr address, std::uint16_t port, unsigned char request) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr = address;
    ::sendto(fd_, &request, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

 private:
  int fd_;
};

// Accepts dotted IPv4 text and nothing else; a host name gives nullopt, by which ResolveHosts
// knows it needs a lookup.
std::optional<in_addr> NumericAddress(const std::string& text) {
  in_addr address{};
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return address;
}

// getaddrinfo has no timeout of its own: each name is looked up on a thread of its own, and a
// lookup still running at the deadline is left to finish unheard.
std::vector<in_addr> ResolveHosts(const std::vector<std::string>& hosts, Clock::time_point deadline) {
  struct Lookups {
    std::mutex mutex;
    std::condition_variable done;
    size_t pending = 0;
    std::vector<in_addr> found;
  };
  // Shared with the threads because a detached one can outlive this call; state on this stack
  // would be gone when it finishes.
  auto lookups = std::make_shared<Lookups>();
  std::vector<in_addr> addresses;
  for (const std::string& host : hosts) {
    if (auto address = NumericAddress(host)) {
      addresses.push_back(*address);
      continue;
    }
    {
      // Counted before the thread starts, so the wait below cannot see zero while a lookup has yet
      // to begin.
      std::lock_guard lock(lookups->mutex);
      ++lookups->pending;
    }
    std::thread([lookups, host] {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      // With one socket type given, getaddrinfo does not repeat an address for each type, which
      // would send the host several requests.
      hints.ai_socktype = SOCK_DGRAM;
      addrinfo* results = nullptr;
      const bool resolved = ::getaddrinfo(host.c_str(), nullptr, &hints, &results) == 0;
      // Taken after getaddrinfo has returned; holding it during the lookup would make the lookups
      // run one after another.
      std::lock_guard lock(lookups->mutex);
      for (addrinfo* result = resolved ? results : nullptr; result; result = result->ai_next) {
        lookups->found.push_back(reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr);
      }
      if (results) ::freeaddrinfo(results);
      --lookups->pending;
      lookups->done.notify_all();
    }).detach();
  }
  std::unique_lock lock(lookups->mutex);
  // Returns at once if there was no name to look up. The lock is held again afterwards, so a late
  // thread cannot change found while it is copied.
  lookups->done.wait_until(lock, deadline, [&] { return lookups->pending == 0; });
  addresses.insert(addresses.end(), lookups->found.begin(), lookups->found.end());
  return addresses;
}

bool SameKey(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The value after a key in one instance's "key;value;key;value" record.
std::string_view RecordValue(std::string_view record, std::string_view key) {
  // Steps over a key and its value together, so a value that happens to spell a key is not taken
  // for one. In "ServerName;HOST1;InstanceName;SQL2" the search for InstanceName skips the first
  // pair and returns "SQL2". The min calls let a record end without a last separator.
  while (!record.empty()) {
    const size_t key_end = std::min(record.find(';'), record.size());
    const std::string_view name = record.substr(0, key_end);
    record.remove_prefix(std::min(key_end + 1, record.size()));
    const size_t value_end = std::min(record.find(';'), record.size());
    if (SameKey(name, key)) return record.substr(0, value_end);
    record.remove_prefix(std::min(value_end + 1, record.size()));
  }
  return {};
}

// An answer holds one record per instance, each ended by ";;".
std::vector<std::u16string> ParseAnswer(const unsigned char* data, size_t size) {
  if (size < kAnswerHeader || data[0] != kAnswer) return {};
  // The low byte comes first: 0x34 0x01 is 0x0134, or 308 bytes.
  const size_t length = data[1] | (static_cast<size_t>(data[2]) << 8);
  // The size test above keeps this subtraction from wrapping. A length beyond the received bytes
  // drops the whole answer; bytes beyond the length are ignored.
  if (length > size - kAnswerHeader) return {};
  std::string_view text(reinterpret_cast<const char*>(data + kAnswerHeader), length);
  std::vector<std::u16string> names;
  while (!text.empty()) {
    const size_t end = std::min(text.find(";;"), text.size());
    const std::string_view record = text.substr(0, end);
    text.remove_prefix(std::min(end + 2, text.size()));
    const std::u16string server = CString(std::string(RecordValue(record, "ServerName"))).Str();
    const std::u16string instance = CString(std::string(RecordValue(record, "InstanceName"))).Str();
    if (server.empty()) continue;
    // HOST1 with instance SQL2 becomes "HOST1\SQL2"; the default instance is listed as plain
    // "HOST1".
    names.push_back(instance.empty() || EqualsNoCase(instance, kDefaultInstance) ? server : server + u"\\" + instance);
  }
  return names;
}

// Every machine answers at once; the list is whatever has come when the time is up.
void CollectAnswers(const UdpSocket& socket, Clock::time_point deadline, std::vector<std::u16string>& names) {
  std::vector<unsigned char> buffer(kLargestDatagram);
  for (;;) {
    // Computed anew in each round, so neither answers nor interrupted calls push the deadline
    // back. Rounding up turns a remaining 0.3 ms into a wait of 1 ms instead of an early return.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd ready{socket.Fd(), POLLIN, 0};
    const int count = ::poll(&ready, 1, static_cast<int>(left));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    const ssize_t size = ::recv(socket.Fd(), buffer.data(), buffer.size(), 0);
    if (size < 0 && errno == EINTR) continue;
    if (size < 0) return;
    const auto answer = ParseAnswer(buffer.data(), static_cast<size_t>(size));
    names.insert(names.end(), answer.begin(), answer.end());
  }
}

void SortUnique(std::vector<std::u16string>& names) {
  // Spellings that differ only in case break the tie by code unit, so the name kept does not depend
  // on which machine answered first.
  const auto less = [](const std::u16string& a, const std::u16string& b) {
    const int order = CString(a).CompareNoCase(CString(b));
    return order != 0 ? order < 0 : a < b;
  };
  // Unique compares neighbours, so the sort has to bring names differing in case together first.
  // Of "srv" and "SRV" the latter stays, as its code units are lower.
  std::sort(names.begin(), names.end(), less);
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::u16string& a, const std::u16string& b) { return EqualsNoCase(a, b); }),
              names.end());
}

// The whole text must be a number from 1 to 65535; "0", "70000" and "1434x" fall back to the
// default port.
std::uint16_t PortSetting() {
  const char* text = std::getenv("PELMARIS_SQL_BROWSER_PORT");
  if (!text || !*text) return kSqlBrowserPort;
  std::uint16_t port = 0;
  const std::string_view view(text);
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), port);
  return error == std::errc() && end == view.data() + view.size() && port != 0 ? port : kSqlBrowserPort;
}

// A variable that is set but blank gives an empty list and so no broadcast at all; the local
// networks are used if it is unset.
std::vector<std::string> BroadcastSetting() {
  const char* text = std::getenv("PELMARIS_SQL_BROWSER_BROADCAST");
  if (!text) return LocalBroadcastAddresses();
  std::vector<std::string> addresses;
  std::istringstream words(text);
  for (std::string address; words >> address;) addresses.push_back(address);
  return addresses;
}

}  // namespace

std::vector<std::u16string> BrowseSqlServers(const SqlBrowserSearch& search) {
  const Clock::time_point deadline = Clock::now() + search.timeout;
  std::vector<std::u16string> names;
  UdpSocket socket;
  if (socket.Fd() < 0) return names;
  size_t asked = 0;
  for (const std::string& text : search.broadcast_addresses) {
    const auto address = NumericAddress(text);
    if (!address) continue;
    socket.Send(*address, search.port, kBroadcastRequest);
    ++asked;
  }
  // Broadcasts have gone out before this lookup starts; their answers wait in the socket's receive
  // buffer meanwhile.
  for (const in_addr& address : ResolveHosts(search.hosts, deadline)) {
    socket.Send(address, search.port, kUnicastRequest);
    ++asked;
  }
  // With no request made there is nothing to wait for, and the timeout is skipped.
  if (asked > 0) CollectAnswers(socket, deadline, names);
  SortUnique(names);
  return names;
}

std::vector<std::string> LocalBroadcastAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return addresses;
  for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
    // The broadcast address is meaningful just for interfaces with IFF_BROADCAST; a point-to-point
    // link has its peer's address in that place.
    const bool usable = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_BROADCAST);
    if (!usable || !entry->ifa_broadaddr || entry->ifa_broadaddr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) addresses.emplace_back(text);
  }
  ::freeifaddrs(interfaces);
  return addresses;
}

std::vector<std::u16string> ListAvailableSqlServers() {
  const FreeTdsServers configured = ReadFreeTdsConfig();
  SqlBrowserSearch search;
  search.port = PortSetting();
  search.broadcast_addresses = BroadcastSetting();
  search.hosts = configured.hosts;
  std::vector<std::u16string> names = BrowseSqlServers(search);
  names.insert(names.end(), configured.names.begin(), configured.names.end());
  // Sorted again because a configured server may also have answered; the second pass folds the two
  // into one.
  SortUnique(names);
  return names;
}

}  // namespace pelmaris::data
