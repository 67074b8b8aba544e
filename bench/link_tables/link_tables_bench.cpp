// link_tables_bench [tables] [rows]: on a PostgreSQL server of its own, a schema of that many
// tables (default 500) of 20 columns each, every table but the first with a foreign key to the
// first. Measures filling the table chooser (target under 1 s), linking every table (target
// within 1.5x of the peer: the listing, the quoting trials and the foreign-key lookups issued
// in a loop directly through the data layer), and linking a table of that many rows (default
// 5,000,000) against an empty one (target within 2x, peak memory flat).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/common/bench_support.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/sources/TableODBCDlg.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/exceptions.h"
#include "platform/core/profile.h"
#include "platform/data/ado_types.h"
#include "platform/data/connection.h"
#include "platform/data/tests/postgres_server.h"

namespace {

using pelmaris::bench::Clock;
using pelmaris::bench::MillisecondsSince;
using pelmaris::core::Variant;
using pelmaris::data::Connection;

constexpr int kColumns = 20;

std::string TableName(int table_idx) { return "t" + std::to_string(table_idx); }

void Run(Connection& connection, const std::string& sql) { connection.Execute(CString(sql)); }

void CreateSchema(Connection& connection, int tables) {
  Run(connection, "CREATE SCHEMA wide");
  for (int table_idx = 0; table_idx < tables; ++table_idx) {
    std::string sql = "CREATE TABLE wide." + TableName(table_idx) + " (id integer PRIMARY KEY";
    if (table_idx > 0) sql += ", parent_id integer REFERENCES wide.t0 (id)";
    for (int column = table_idx > 0 ? 2 : 1; column < kColumns; ++column) sql += ", c" + std::to_string(column) + " text";
    Run(connection, sql + ")");
  }
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Links every table the chooser lists whose name starts with prefix; the milliseconds.
double LinkAll(const CString& connection_string, const CString& prefix, int& linked) {
  CTarnwickDoc doc;
  doc.AddDefaultQuery();
  pelmaris::core::GetHeadlessModalRunner().QueueAnswer(IDOK, [prefix](CDialogLogic& logic) {
    for (auto& row : dynamic_cast<CTableODBCDlg&>(logic).m_rows) row.checked = row.text.Left(prefix.GetLength()) == prefix;
  });
  const auto start = Clock::now();
  doc.LinkTables(doc.GetCurrentQuery(), connection_string);
  const double ms = MillisecondsSince(start);
  linked = doc.GetCurrentQuery()->m_arrTables.GetSize();
  return ms;
}

// The statements of a link, issued directly: the table list, then per table the quoting
// trials up to the first that reads and its foreign keys.
double Peer(const CString& connection_string, int tables) {
  const auto start = Clock::now();
  Connection connection;
  connection.Open(connection_string);
  auto listed = connection.OpenSchema(pelmaris::data::adSchemaTables, {Variant(), Variant(), Variant(), Variant()});
  for (; !listed->IsEOF(); listed->MoveNext()) {
  }
  for (int table_idx = 0; table_idx < tables; ++table_idx) {
    const CString name(TableName(table_idx));
    for (int style : {1, 2, 0}) {
      try {
        auto recordset = connection.Execute(CTarnwickDoc::BuildSelectAllSql(style, u"wide", name));
        for (int column = 0; column < recordset->FieldCount(); ++column) recordset->GetField(column);
        recordset->Close();
        break;
      } catch (const _com_error&) {
      }
    }
    auto keys = connection.OpenSchema(pelmaris::data::adSchemaForeignKeys,
                                      {Variant(), Variant(), Variant(), Variant(), Variant(CString(u"wide")), Variant(name)});
    for (; !keys->IsEOF(); keys->MoveNext()) {
    }
  }
  connection.Close();
  return MillisecondsSince(start);
}

double FillChooser(const CString& connection_string, size_t& rows) {
  CTableODBCDlg chooser;
  chooser.m_pConnection = std::make_unique<Connection>();
  chooser.m_pConnection->Open(connection_string);
  const auto start = Clock::now();
  chooser.OnInitDialog();
  const double ms = MillisecondsSince(start);
  rows = chooser.m_rows.size();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int tables = argc > 1 ? std::atoi(argv[1]) : 500;
  const long rows = argc > 2 ? std::atol(argv[2]) : 5'000'000;
  pelmaris::bench::ScratchFolder home("link_tables_bench");
  setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
  setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  pelmaris::core::SetProfileName(u"Tarnwick");
  if (!pelmaris::data::testing::PostgresServer::Available()) {
    std::fprintf(stderr, "the PostgreSQL server binaries are not installed\n");
    return 2;
  }
  pelmaris::data::testing::PostgresServer server;
  if (const std::string failure = server.Start(); !failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 2;
  }
  const CString connection_string(server.SocketConnectionString());
  {
    Connection connection;
    connection.Open(connection_string);
    CreateSchema(connection, tables);
    Run(connection, "CREATE TABLE empty_facts (id integer, amount numeric(12,2), note text)");
    Run(connection, "CREATE TABLE big_facts AS SELECT g AS id, (g % 1000) * 1.25 AS amount, 'row ' || g AS note "
                    "FROM generate_series(1, " + std::to_string(rows) + ") g");
  }

  size_t listed = 0;
  const double fill_ms = FillChooser(connection_string, listed);
  std::printf("chooser: %zu tables listed in %.1f ms (target under 1000 ms)\n", listed, fill_ms);

  const double peer_ms = Peer(connection_string, tables);
  int linked = 0;
  const double link_ms = LinkAll(connection_string, u"wide.", linked);
  std::printf("link %d tables: %.1f ms; peer (same statements directly): %.1f ms; ratio %.2f (target 1.5)\n", linked,
              link_ms, peer_ms, link_ms / peer_ms);

  int one = 0;
  const double empty_ms = LinkAll(connection_string, u"public.empty_facts", one);
  const long before_kb = PeakKilobytes();
  const double big_ms = LinkAll(connection_string, u"public.big_facts", one);
  const long after_kb = PeakKilobytes();
  std::printf("link empty table: %.1f ms; %ld-row table: %.1f ms; ratio %.2f (target 2)\n", empty_ms, rows, big_ms,
              big_ms / empty_ms);
  std::printf("peak memory: %ld kB before, %ld kB after the large table (growth %ld kB)\n", before_kb, after_kb,
              after_kb - before_kb);
  return 0;
}
