#pragma once
// A test suite that reads and writes through both database servers of the test peers: one
// PostgreSQL and one MariaDB server, started once for the suite. A missing server fails the
// suite's tests by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/tests/missing_peer.h"
#include "platform/data/tests/mariadb_server.h"
#include "platform/data/tests/postgres_server.h"

namespace pelmaris::data::testing {

class ServerPeersTestBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartServers({}); }
  // For a suite whose PostgreSQL server must know users' locales (PostgresServer::Start).
  static void StartServers(const std::vector<std::string>& postgres_languages) {
    if (PostgresServer::Available()) {
      postgres_ = std::make_unique<PostgresServer>();
      postgres_error_ = postgres_->Start(postgres_languages);
    }
    if (MariaDbServer::Available()) {
      mariadb_ = std::make_unique<MariaDbServer>();
      mariadb_error_ = mariadb_->Start();
    }
  }
  static void TearDownTestSuite() {
    postgres_.reset();
    mariadb_.reset();
  }

  void SetUp() override {
    if (!postgres_) PELMARIS_MISSING_PEER(std::string("PostgreSQL server binaries in ") + PostgresServer::kBin);
    if (!mariadb_) PELMARIS_MISSING_PEER("mariadb-server and the MariaDB Unicode ODBC driver");
    ASSERT_TRUE(postgres_error_.empty()) << postgres_error_;
    ASSERT_TRUE(mariadb_error_.empty()) << mariadb_error_;
  }

  static inline std::unique_ptr<PostgresServer> postgres_;
  static inline std::string postgres_error_;
  static inline std::unique_ptr<MariaDbServer> mariadb_;
  static inline std::string mariadb_error_;
};

}  // namespace pelmaris::data::testing
