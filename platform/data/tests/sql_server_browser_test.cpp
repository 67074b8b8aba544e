// Server discovery against browser services the tests run on loopback: broadcast to the
// loopback network's broadcast address, requests to named hosts, late and malformed answers,
// and the list SQL-DMO gives with FreeTDS's configuration.
#include "platform/data/sql_server_browser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/data/tests/sql_browser_responder.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data {
namespace {

using namespace std::chrono_literals;
using testing::BrowserAnswer;
using testing::BrowserResponder;
using testing::InstanceRecord;

constexpr const char* kLoopbackBroadcast = "127.255.255.255";
constexpr std::chrono::milliseconds kTimeout = 600ms;

SqlBrowserSearch Search(std::uint16_t port, std::vector<std::string> broadcasts, std::vector<std::string> hosts = {}) {
  SqlBrowserSearch search;
  search.port = port;
  search.timeout = kTimeout;
  search.broadcast_addresses = std::move(broadcasts);
  search.hosts = std::move(hosts);
  return search;
}

using Names = std::vector<std::u16string>;

TEST(SqlServerBrowser, OneServerAnswersTheBroadcast) {
  const std::uint16_t port = testing::FreeUdpPort();
  BrowserResponder alpha("0.0.0.0", port, {BrowserAnswer(InstanceRecord("ALPHA", "MSSQLSERVER"))});
  ASSERT_TRUE(alpha.Bound());
  EXPECT_EQ(BrowseSqlServers(Search(port, {kLoopbackBroadcast})), Names{u"ALPHA"});
  EXPECT_EQ(alpha.Requests(), std::vector<unsigned char>{0x02});
}

TEST(SqlServerBrowser, SeveralServersFromTheBroadcastAndTheNamedHosts) {
  const std::uint16_t port = testing::FreeUdpPort();
  BrowserResponder alpha("0.0.0.0", port,
                         {BrowserAnswer(InstanceRecord("ALPHA", "MSSQLSERVER") + InstanceRecord("ALPHA", "SQLEXPRESS"))});
  BrowserResponder beta("0.0.0.0", port, {BrowserAnswer(InstanceRecord("beta", "Sales"))});
  BrowserResponder gamma("127.0.0.2", port, {BrowserAnswer(InstanceRecord("GAMMA", "mssqlserver") +
                                                           InstanceRecord("Alpha", "MSSQLSERVER"))});
  ASSERT_TRUE(alpha.Bound() && beta.Bound() && gamma.Bound());
  // "localhost" goes through name resolution to 127.0.0.1, where the broadcast listeners hear it.
  EXPECT_EQ(BrowseSqlServers(Search(port, {kLoopbackBroadcast}, {"127.0.0.2", "localhost"})),
            (Names{u"ALPHA", u"ALPHA\\SQLEXPRESS", u"beta\\Sales", u"GAMMA"}));
  EXPECT_EQ(gamma.Requests(), std::vector<unsigned char>{0x03});
}

TEST(SqlServerBrowser, NothingWithinTheTimeoutAndMalformedAnswersListNoServer) {
  const std::uint16_t port = testing::FreeUdpPort();
  {
    BrowserResponder late("127.0.0.2", port, {BrowserAnswer(InstanceRecord("LATE", "MSSQLSERVER"))}, 3 * kTimeout);
    EXPECT_EQ(BrowseSqlServers(Search(port, {kLoopbackBroadcast}, {"127.0.0.2", "127.0.0.3"})), Names{});
    EXPECT_EQ(late.Requests().size(), 1u);
  }
  const std::string good = InstanceRecord("GOOD", "MSSQLSERVER");
  std::string longer = BrowserAnswer(good);
  longer[1] = static_cast<char>(longer[1] + 1);  // announces a byte more than it holds
  BrowserResponder odd("0.0.0.0", port,
                       {std::string("\x05\x10", 2), "\x04" + BrowserAnswer(good).substr(1), longer,
                        BrowserAnswer("InstanceName;NONAME;tcp;1433;;"), BrowserAnswer(""), BrowserAnswer(good)});
  EXPECT_EQ(BrowseSqlServers(Search(port, {kLoopbackBroadcast})), Names{u"GOOD"});
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (before_) ::setenv(name_, before_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> before_;
};

TEST(SqlServerBrowser, TheListAddsTheServersOfFreeTdsAndAsksTheirHosts) {
  testing::TempFolder folder;
  folder.WriteBytes("freetds.conf",
                    "[global]\n\thost = 127.0.0.4\n\ttds version = auto\n"
                    "; [Commented]\n"
                    "[Sales]\n\tHost = 127.0.0.2\n\tport = 1433\n"
                    "# a remark\n"
                    "[  reports ]\r\n  host=127.0.0.5\r\n");
  const std::uint16_t port = testing::FreeUdpPort();
  auto alpha = std::make_unique<BrowserResponder>("0.0.0.0", port,
                                                  std::vector<std::string>{BrowserAnswer(InstanceRecord("ALPHA", "MSSQLSERVER"))});
  BrowserResponder sales("127.0.0.2", port, {BrowserAnswer(InstanceRecord("SALESHOST", "OLAP"))});
  BrowserResponder global("127.0.0.4", port, {BrowserAnswer(InstanceRecord("GLOBAL", "MSSQLSERVER"))});
  ScopedEnv config("FREETDSCONF", (folder.path() / "freetds.conf").string());
  ScopedEnv browser_port("PELMARIS_SQL_BROWSER_PORT", std::to_string(port));
  ScopedEnv broadcast("PELMARIS_SQL_BROWSER_BROADCAST", kLoopbackBroadcast);
  EXPECT_EQ(ListAvailableSqlServers(), (Names{u"ALPHA", u"reports", u"Sales", u"SALESHOST\\OLAP"}));
  EXPECT_TRUE(global.Requests().empty());
  // Without broadcasts only the named hosts answer (the one at 127.0.0.5 has gone).
  alpha.reset();
  ScopedEnv no_broadcast("PELMARIS_SQL_BROWSER_BROADCAST", "");
  EXPECT_EQ(ListAvailableSqlServers(), (Names{u"reports", u"Sales", u"SALESHOST\\OLAP"}));
}

}  // namespace
}  // namespace pelmaris::data
