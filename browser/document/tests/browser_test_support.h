#pragma once
// Shared by the browser document's tests: a private home for settings and temporary files,
// the script objects registered as the program registers them, and small cubes built
// through the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "browser/document/BrowserServices.h"
#include "browser/document/PelmarisReaderDoc.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"
#include "platform/data/script_objects.h"
#include "platform/olap/adomd_registration.h"
#include "platform/olap/tests/olap_test_support.h"

inline void PrintTo(const CString& text, std::ostream* out) { *out << '"' << text.ToUtf8() << '"'; }

namespace browser_test {

namespace fs = std::filesystem;

// Settings and temporary files of the whole test program go to a folder of its own, before
// anything reads the environment. Called from each test's set-up, never during static
// initialisation (the engine's own globals must exist first).
inline const fs::path& TestHome() {
  static const fs::path home = [] {
    fs::path path = fs::temp_directory_path() / ("pelmaris_browser_" + std::to_string(::getpid()));
    fs::create_directories(path);
    ::setenv("XDG_DATA_HOME", (path / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
    ::unsetenv("DISPLAY");
    static const std::string* const to_remove = new std::string(path.string());  // outlives every destructor
    std::atexit([] { std::filesystem::remove_all(*to_remove); });
    pelmaris::data::RegisterScriptObjects();
    pelmaris::olap::RegisterScriptObjects();
    return path;
  }();
  return home;
}

using pelmaris::olap::testing::TempFolder;
using pelmaris::olap::testing::VectorSource;

// A cube "Sales" with Time (All Time, Year, Month), Product (All Products, Family), Store
// (All Stores, Country, City) and the measures Sales and Cost, then the clauses of `more`
// (calculated members: ",COMMAND (CREATE MEMBER ...)").
inline CString BuildSalesCube(const TempFolder& folder, const std::string& name = "sales.cub",
                              const std::u16string& more = {}) {
  VectorSource rows({u"year", u"month", u"family", u"country", u"city", u"sales", u"cost"},
                    {
                        {u"1997", u"1", u"Drink", u"USA", u"Seattle", u"10", u"4"},
                        {u"1997", u"2", u"Food", u"USA", u"Portland", u"20", u"8"},
                        {u"1997", u"2", u"Drink", u"Mexico", u"Acapulco", u"5", u"1"},
                        {u"1998", u"1", u"Food", u"USA", u"Seattle", u"40", u"30"},
                        {u"1998", u"3", u"Non-Consumable", u"Canada", u"Vancouver", u"7", u"2"},
                    });
  pelmaris::olap::testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [Sales] ( DIMENSION [Time],LEVEL [All Time] TYPE ALL ,LEVEL [Year] ,LEVEL [Month] "
      u",DIMENSION [Product],LEVEL [All Products] TYPE ALL ,LEVEL [Family] "
      u",DIMENSION [Store],LEVEL [All Stores] TYPE ALL ,LEVEL [Country] ,LEVEL [City] "
      u",MEASURE [Sales] FUNCTION SUM TYPE DBTYPE_R8,MEASURE [Cost] FUNCTION SUM TYPE DBTYPE_R8" + more + u")",
      u"INSERT INTO [Sales]([Time].[Year],[Time].[Month],[Product].[Family],[Store].[Country],[Store].[City],"
      u"Measures.[Sales],Measures.[Cost]) SELECT year,month,family,country,city,sales,cost FROM [t]",
      rows, name);
  return CString((folder / name).string());
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The text of one part of an .xlsx package (unzip prints it); empty when it is missing.
inline std::string PackagePart(const fs::path& workbook, const std::string& part) {
  const fs::path out = workbook.parent_path() / "part.txt";
  pelmaris::core::ProcessOptions options;
  options.argv = {u"/usr/bin/unzip", u"-p", CString(workbook.string()), CString(part)};
  options.stdout_file = CString(out.string());
  pelmaris::core::Process unzip;
  if (!unzip.Start(options) || unzip.Wait() != 0) return {};
  return ReadBytes(out);
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline fs::path PathOf(const CString& path) { return fs::path(path.ToUtf8()); }

// The services as a program without a window fills them.
inline CBrowserServices HeadlessServices() {
  CBrowserServices services;
  FillHeadlessBrowserServices(services);
  return services;
}

// The headless answers and messages, emptied for each test; the documents' services.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestHome();
    ui().ClearMessages();
    pelmaris::core::GetHeadlessModalRunner().Clear();
  }
  static pelmaris::core::HeadlessUiServices& ui() { return pelmaris::core::GetHeadlessUiServices(); }
  static std::vector<CString> MessageTexts() {
    std::vector<CString> texts;
    for (const auto& message : ui().GetMessages()) texts.push_back(message.text);
    return texts;
  }
  // A document with the cube open.
  std::unique_ptr<CPelmarisReaderDoc> OpenDocument(const CString& path) {
    auto doc = std::make_unique<CPelmarisReaderDoc>(services_);
    EXPECT_TRUE(doc->OnOpenDocument(path)) << (MessageTexts().empty() ? std::string() : MessageTexts().back().ToUtf8());
    return doc;
  }

  CBrowserServices services_ = HeadlessServices();
};

}  // namespace browser_test
