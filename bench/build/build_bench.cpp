// Builds a cube from a generated fact CSV joined to two dimension CSVs with the real program
// and reports rows per second end to end, and how the time splits between the text provider
// (reading the joined rows), the cube script (computing and writing cube.txt) and the cube
// engine (loading cube.txt), whose own rows/s is the peer. Target: 500,000 rows/s on one core.
//
//   build_bench [rows]              (default 1,000,000)
//   build_bench --foodmart [rows]   the FoodMart sample's project over its own dimension files
//                                   and a fact file of that many rows, the sample's facts over
//                                   and over (a 10M run is long: run it by hand)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_support.h"
#include "designer/cube_build/QuerySql.h"
#include "designer/model/TarnwickDoc.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "samples/foodmart/foodmart_project.h"

namespace {

namespace fs = std::filesystem;
using pelmaris::bench::Clock;
using pelmaris::bench::SecondsSince;

constexpr int kProducts = 1000;
constexpr int kStores = 50;

void WriteCsvFiles(const fs::path& folder, long rows) {
  std::ofstream products(folder / "products.csv");
  products << "product_id,category\n";
  for (int id = 0; id < kProducts; ++id) products << id << ",Category " << id % 40 << "\n";
  std::ofstream stores(folder / "stores.csv");
  stores << "store_id,country\n";
  for (int id = 0; id < kStores; ++id) stores << id << ",Country " << id % 7 << "\n";
  std::ofstream facts(folder / "facts.csv");
  facts << "product_id,store_id,units,amount\n";
  std::srand(7);
  for (long row = 0; row < rows; ++row) {
    facts << std::rand() % kProducts << "," << std::rand() % kStores << "," << 1 + std::rand() % 9 << ","
          << (std::rand() % 10000) / 100.0 << "\n";
  }
}

// The sample's dimension files as they are, and its facts repeated up to rows.
void WriteFoodMartFiles(const fs::path& folder, long rows) {
  const fs::path data = PELMARIS_FOODMART_DATA;
  for (const char* table : {"time_by_day", "product", "product_class", "store", "customer"}) {
    fs::copy_file(data / (std::string(table) + ".csv"), folder / (std::string(table) + ".csv"));
  }
  std::ifstream sample(data / "sales_fact_1997.csv");
  std::string header, line;
  std::getline(sample, header);
  std::vector<std::string> facts;
  while (std::getline(sample, line)) facts.push_back(line);
  std::ofstream out(folder / "sales_fact_1997.csv");
  out << header << "\n";
  for (long row = 0; row < rows; ++row) out << facts[static_cast<size_t>(row) % facts.size()] << "\n";
}

CTable* AddTable(CQuery& query, const CString& name, const CString& folder,
                 std::initializer_list<std::pair<const char16_t*, int>> fields) {
  auto table = std::make_unique<CTable>();
  table->m_strDisplayName = name;
  table->m_strSourceName = name + u".csv";
  table->m_nSourceKind = kSourceDatabase;
  table->m_nQuoteStyle = 2;
  table->m_strConnectionString = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + u";Extended Properties=text";
  CTable* added = query.m_arrTables[query.AddTable(std::move(table))];
  for (const auto& [field, type] : fields) added->AddField(std::make_unique<CField>(field, type, CString(), added));
  return added;
}

void Relate(CQuery& query, CField* first, CField* second) {
  auto relation = std::make_unique<CRelation>(first, second);
  relation->m_nJoinType = kJoinInner;
  query.AddRelation(std::move(relation));
}

std::unique_ptr<CTarnwickDoc> MakeProject(const CString& folder) {
  auto doc = std::make_unique<CTarnwickDoc>();
  doc->AddDefaultQuery();
  CQuery& query = *doc->m_arrQueries[0];
  CTable* facts = AddTable(query, u"facts", folder,
                           {{u"product_id", kAdDouble}, {u"store_id", kAdDouble}, {u"units", kAdDouble}, {u"amount", kAdDouble}});
  CTable* products = AddTable(query, u"products", folder, {{u"product_id", kAdDouble}, {u"category", kAdVarChar}});
  CTable* stores = AddTable(query, u"stores", folder, {{u"store_id", kAdDouble}, {u"country", kAdVarChar}});
  Relate(query, facts->m_arrFields[0], products->m_arrFields[0]);
  Relate(query, facts->m_arrFields[1], stores->m_arrFields[0]);
  for (const auto& [name, reference] : {std::pair{u"Product", u"{products}.{category}"}, std::pair{u"Store", u"{stores}.{country}"}}) {
    auto dimension = std::make_unique<CDimension>(doc.get(), name, kDimensionStandard);
    auto level = std::make_unique<CLevel>(dimension.get(), name, CString());
    level->SetExpression(query.GetIdentifier(), reference);
    dimension->AddLevel(std::move(level));
    doc->m_arrDimensions.Add(std::move(dimension));
  }
  for (const auto& [name, reference] : {std::pair{u"Units", u"{facts}.{units}"}, std::pair{u"Amount", u"{facts}.{amount}"}}) {
    auto measure = std::make_unique<CMeasure>(kMeasureStored, doc.get(), name);
    measure->m_strAggregate = u"Sum";
    measure->m_nShowAggregate = 0;
    measure->SetExpression(query.GetIdentifier(), reference);
    doc->m_arrMeasures.Add(std::move(measure));
  }
  return doc;
}

void Save(CTarnwickDoc& doc, const CString& path) {
  CFile file(path, CFile::modeCreate | CFile::modeWrite);
  CArchive ar(&file, CArchive::store);
  doc.Serialize(ar);
  ar.Close();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The text provider alone: the same statement, rows fetched and dropped.
double TimeProviderScan(const fs::path& folder, const CString& sql) {
  const std::string script = "Set cn = CreateObject(\"ADODB.Connection\")\r\ncn.Open \"Provider=Microsoft.Jet.OLEDB.4.0;"
                             "Data Source=" + folder.string() + ";Extended Properties=text\"\r\nSet rs = cn.Execute(\"" +
                             sql.ToUtf8() + "\")\r\nDo While Not rs.Eof\r\n  rs.MoveNext\r\nLoop\r\n";
  std::ofstream(folder / "scan.vbs", std::ios::binary) << script;
  pelmaris::core::Process host;
  pelmaris::core::ProcessOptions options;
  options.argv = {pelmaris::core::GetSiblingProgramPath(u"cscript"), u"/nologo", CString((folder / "scan.vbs").string())};
  const auto start = Clock::now();
  if (!host.Start(options)) return -1;
  if (host.Wait() != 0) return -1;
  return SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  const bool foodmart = argc > 1 && std::string(argv[1]) == "--foodmart";
  const int count_arg = foodmart ? 2 : 1;
  const long rows = argc > count_arg ? std::atol(argv[count_arg]) : 1000000;
  const pelmaris::bench::ScratchFolder scratch("build_bench");
  const fs::path& folder = scratch.Path();
  foodmart ? WriteFoodMartFiles(folder, rows) : WriteCsvFiles(folder, rows);
  auto doc = foodmart ? MakeFoodMartProject(CString(folder.string())) : MakeProject(CString(folder.string()));
  Save(*doc, CString((folder / "bench.cubproj").string()));
  const CString sql = BuildQuerySql(*doc, doc->m_arrQueries[0], kStandardJoins, true, nullptr);

  pelmaris::core::Process build;
  pelmaris::core::ProcessOptions options;
  options.argv = {pelmaris::core::GetSiblingProgramPath(u"tarnwick"), u"/build", CString((folder / "bench.cubproj").string()),
                  u"/log:" + CString((folder / "run.log").string())};
  options.environment = {{u"XDG_DATA_HOME", CString((folder / "data").string())}, {u"DISPLAY", u""}};
  const auto start = Clock::now();
  if (!build.Start(options)) {
    std::fprintf(stderr, "build_bench: tarnwick could not be started\n");
    return 1;
  }
  Clock::time_point extracted{};
  while (build.IsRunning()) {
    if (extracted == Clock::time_point{} && ReadAll(folder / "run.log").find("Compacting cube") != std::string::npos) {
      extracted = Clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double total = SecondsSince(start);
  const int exit_code = *build.GetExitCode();
  if (exit_code != 102) {
    std::fprintf(stderr, "build_bench: the build ended with %d:\n%s\n", exit_code, ReadAll(folder / "run.log").c_str());
    return 1;
  }
  const double extraction = extracted == Clock::time_point{} ? total : std::chrono::duration<double>(extracted - start).count();
  const double provider = TimeProviderScan(folder, sql);
  std::printf("cube build%s: %ld fact rows in %.2f s = %.0f rows/s (target 500000)\n", foodmart ? " (FoodMart)" : "", rows,
              total, rows / total);
  std::printf("  text provider %.0f%%, cube script %.0f%%, cube engine %.0f%% (the engine alone: %.0f rows/s)\n",
              100 * provider / total, 100 * (extraction - provider) / total, 100 * (total - extraction) / total,
              rows / (total - extraction));
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".cub") std::printf("  cube file %s: %ju bytes\n", entry.path().filename().c_str(), entry.file_size());
  }
  return 0;
}
