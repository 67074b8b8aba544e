#pragma once
// Real sources for the linking tests: one PostgreSQL server per test binary, SQLite files in
// a temporary folder, and a designer document with one query.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/TarnwickDoc.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"
#include "platform/data/connection.h"
#include "platform/data/tests/postgres_server.h"

#include "platform/core/profile.h"
#include "platform/core/tests/isolated_home.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/core/tests/message_texts.h"

using pelmaris::data::Connection;

// A registry and data folder of the binary's own, so settings never touch the user's.
inline const bool kSourcesIsolated = pelmaris::core::testing::IsolateHome("/tmp/sources_test_XXXXXX", u"Tarnwick");
using pelmaris::data::testing::PostgresServer;

// The one server of the binary, started at its first use; null (with the reason) when it
// cannot run here.
inline PostgresServer* SharedPostgres(std::string* why_not = nullptr) {
  static std::unique_ptr<PostgresServer> server;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!PostgresServer::Available()) {
      failure = "PostgreSQL server binaries are not installed";
    } else {
      server = std::make_unique<PostgresServer>();
      failure = server->Start();
      if (!failure.empty()) server.reset();
    }
  }
  if (why_not) *why_not = failure;
  return server.get();
}

#define REQUIRE_POSTGRES(server)                                  \
  std::string postgres_failure;                                   \
  PostgresServer* server = SharedPostgres(&postgres_failure);     \
  if (!server) PELMARIS_MISSING_PEER(postgres_failure)

inline CString PostgresConnectionString(const PostgresServer& server) {
  return CString(server.SocketConnectionString());
}

inline CString SqliteConnectionString(const CString& file) {
  return u"Provider=MSDASQL;Driver={SQLite3};Database=" + file + u";";
}

// Runs each statement; the first failure fails the test.
inline void RunStatements(const CString& connection_string, std::initializer_list<const char16_t*> statements) {
  Connection connection;
  connection.Open(connection_string);
  for (const char16_t* sql : statements) {
    try {
      connection.Execute(sql);
    } catch (const _com_error& error) {
      ADD_FAILURE() << CString(sql).ToUtf8() << ": " << error.Description().ToUtf8();
    }
  }
}

// A document whose current query is Query1, with headless answers and a clean message log.
struct SourcesDoc {
  SourcesDoc() {
    doc.AddDefaultQuery();
    query = doc.GetCurrentQuery();
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
  }
  CTable* NewTable(const CString& connection_string, const CString& source_name) {
    auto table = std::make_unique<CTable>();
    table->m_pQuery = query;
    table->m_strConnectionString = connection_string;
    table->m_nSourceKind = kSourceDatabase;
    table->m_strSourceName = source_name;
    table->m_strDisplayName = source_name;
    table->m_strDisplayName.Replace(u"\n", u".");
    return query->m_arrTables[query->AddTable(std::move(table))];
  }

  CTarnwickDoc doc;
  CQuery* query = nullptr;
};

inline std::vector<CString> Messages() {
  return pelmaris::testing::MessageTexts(pelmaris::core::GetHeadlessUiServices());
}
