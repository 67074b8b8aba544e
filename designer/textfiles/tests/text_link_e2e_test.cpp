// Text files linked through the wizard's logic, built into a cube by the unattended build and
// read back through the script host: real files, the real text provider and cube engine.
#include "designer/model/DesignerServices.h"
#include "designer/textfiles/FileListDlg.h"
#include "designer/textfiles/TextFileChooser.h"
#include "designer/textfiles/tests/text_cube_support.h"
#include "designer/textfiles/tests/textfiles_test_support.h"
#include "platform/core/locale.h"
#include "platform/core/program_folder.h"
#include "platform/core/text_codec.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;

class TextLinkEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(ScriptHost().ToUtf8())) PELMARIS_MISSING_PEER("no script host beside the tests");
    pelmaris::core::SetScriptHostPath(ScriptHost());
    GetHeadlessModalRunner().Clear();
    doc_.UseServices(services_);
    doc_.AddDefaultQuery();
    query_ = doc_.GetCurrentQuery();
  }

  // Links the files through the link command; the wizard's answer goes to the delimited page,
  // checks the header box and makes each name one the name check accepts.
  void Link(const std::vector<CString>& files, const CString& encoding = {}) {
    services_.chooseTextFiles = [files](const TextFileChoice&) {
      CStringArray paths;
      for (const CString& file : files) paths.Add(file);
      return std::optional<CStringArray>(paths);
    };
    GetHeadlessModalRunner().QueueAnswer(IDOK, [this, encoding](CDialogLogic& logic) {
      auto& sheet = dynamic_cast<CTextFileSheet&>(logic);
      if (!encoding.IsEmpty()) {
        sheet.m_pageFirst.m_strEncodingText = encoding;
        sheet.m_pageFirst.OnEncodingChanged();
      }
      detected_ = sheet.m_chDelimiter;
      encoding_ = sheet.m_pageFirst.m_strEncodingText;
      sheet.SetActivePage(sheet.m_pageFirst.OnWizardNext());
      auto& page = sheet.m_pageDelimited;
      page.OnHeaderClicked(true);
      for (int column = 0; column < page.m_list.GetColumnCount(); ++column) {
        page.SelectColumn(column);
        CString name = page.m_strName;
        name.Replace(u'_', u' ');  // "_" is punctuation to the name check
        page.OnNameChanged(name);
      }
    });
    doc_.OnLinkTextFiles();
    ASSERT_EQ(query_->m_arrTables.GetSize(), 1);
  }
  CString Build() { return BuildCube(doc_, folder_); }
  std::string Query(const CString& cube, const std::string& body) { return QueryCube(folder_, cube, body); }

  // Builds the cube of a City level over the linked table's city column and the sum of its
  // amount column; the City members the cube holds, one a line.
  std::string BuiltCityMembers(const CString& city_column) {
    const CString prefix = u"{" + query_->m_arrTables[0]->m_strDisplayName + u"}.{";
    AddLevel(*AddDimension(doc_, u"City"), u"City", query_, prefix + city_column + u"}");
    AddMeasure(doc_, u"Amount", u"Sum", query_, prefix + u"amount}");
    return Query(Build(),
                 "Set k = CreateObject(\"ADOMD.Catalog\")\r\nSet k.ActiveConnection = cn\r\n"
                 "For Each m In k.CubeDefs(0).Dimensions(\"City\").Hierarchies(0).Levels(1).Members\r\n"
                 "  WScript.Echo m.Name\r\nNext\r\n");
  }

  TempFolder folder_;
  CDesignerServices services_;
  CTarnwickDoc doc_;
  CQuery* query_ = nullptr;
  char16_t detected_ = 0;
  CString encoding_;
};

TEST_F(TextLinkEndToEnd, FoodMartSalesFromOneFileAndFromTwoHalves) {
  // A copy: linking writes schema.ini beside the file, and the shared data stays as it is.
  const CString sales = folder_.File("sales_fact_1997.csv");
  WriteBytes(sales, ReadBytes(CString(PELMARIS_FOODMART_DIR) + u"/sales_fact_1997.csv"));
  Link({sales});
  EXPECT_EQ(detected_, u',');
  CTable* table = query_->m_arrTables[0];
  ASSERT_EQ(table->m_arrFields.GetSize(), 8);
  for (const auto& field : table->m_arrFields) EXPECT_EQ(field->m_nDataType, kAdVarChar) << field->m_strName.ToUtf8();
  AddSalesCube(doc_, query_, *table);
  const std::string one_file = Query(Build(), kSalesTotals);
  EXPECT_NE(one_file.find("266773"), std::string::npos) << one_file;
  EXPECT_NE(one_file.find("565238.13"), std::string::npos) << one_file;

  // The same rows in two files with the same header, through the file list.
  const std::string all = ReadBytes(sales);
  const size_t header_end = all.find('\n') + 1;
  const size_t middle = all.find('\n', header_end + (all.size() - header_end) / 2) + 1;
  WriteBytes(folder_.File("half1.csv"), all.substr(0, middle));
  WriteBytes(folder_.File("half2.csv"), all.substr(0, header_end) + all.substr(middle));
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFileListDlg&>(logic);
    dialog.m_rows = {folder_.File("half1.csv"), folder_.File("half2.csv")};
  });
  doc_.OnAddMoreFiles();
  ASSERT_EQ(table->m_arrSourceFiles.GetSize(), 2);
  const std::string two_files = Query(Build(), kSalesTotals);
  EXPECT_NE(two_files.find("266773"), std::string::npos) << two_files;
  EXPECT_NE(two_files.find("565238.13"), std::string::npos) << two_files;
}

TEST_F(TextLinkEndToEnd, EveryEncodingBuildsExactMemberNames) {
  for (const EncodingRow& row : kEncodingRows) {
    SCOPED_TRACE(CString(row.shown).ToUtf8());
    while (!query_->m_arrTables.IsEmpty()) doc_.DeleteTable(query_->m_arrTables[0]);
    doc_.m_arrDimensions.RemoveAll();
    doc_.m_arrMeasures.RemoveAll();
    std::u16string text = u"city;amount\r\nZürich;1\r\nKraków;2\r\n";
    if (row.far_east) text += u"東京;4\r\n";
    const CString file = folder_.File("facts.txt");
    WriteBytes(file, EncodedFile(text, row.encoding));
    Link({file});
    EXPECT_EQ(encoding_, row.shown);
    const std::string output = BuiltCityMembers(u"city");
    for (const char16_t* city : {u"Zürich", u"Kraków"}) {
      EXPECT_NE(output.find(CString(city).ToUtf8()), std::string::npos) << output;
    }
    if (row.far_east) {
      EXPECT_NE(output.find("東京"), std::string::npos) << output;
    }
  }
}

// A file saved as ANSI on a Czech desktop is Windows-1250, on a Russian one Windows-1251: the
// wizard and the build (a script host of its own) read it so under that desktop's locale.
TEST_F(TextLinkEndToEnd, AnsiFilesAreReadInTheDesktopsCodePage) {
  struct Row {
    const char* language;
    std::string city;  // in the language's Windows code page
    const char16_t* name;
  };
  const Row rows[] = {
      {"cs_CZ", "Plze\xF2", u"Plzeň"},
      {"ru_RU", "\xCC\xEE\xF1\xEA\xE2\xE0", u"Москва"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    auto& locales = pelmaris::testing::CompiledLocales::Get();
    const auto locale_folder = locales.Folder(row.language);
    const auto settings = locales.Read(row.language);
    if (!locale_folder || !settings) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + row.language);
    const std::string name = std::string(row.language) + ".UTF-8";
    pelmaris::testing::ScopedEnvironment environment({{"LOCPATH", locale_folder->c_str()}, {"LC_ALL", name.c_str()}});
    pelmaris::core::ScopedLocale scoped(*settings);
    while (!query_->m_arrTables.IsEmpty()) doc_.DeleteTable(query_->m_arrTables[0]);
    doc_.m_arrDimensions.RemoveAll();
    doc_.m_arrMeasures.RemoveAll();
    const CString file = folder_.File("facts.txt");
    WriteBytes(file, "city;amount\r\n" + row.city + ";1\r\nBrno;2\r\n");
    Link({file});
    EXPECT_EQ(encoding_, u"ANSI");
    EXPECT_EQ(query_->m_arrTables[0]->m_strCharacterSet, u"ANSI");
    const std::string output = BuiltCityMembers(u"city");
    EXPECT_NE(output.find(CString(row.name).ToUtf8() + "\r\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Brno\r\n"), std::string::npos) << output;
  }
}

// One project builds the same cube on every desktop: a file and a column whose names the
// desktop's code page cannot hold (Windows-1252 for German and C), and a file name in decomposed
// form, which not even Windows-1250 holds.
TEST_F(TextLinkEndToEnd, NamesBeyondTheDesktopsCodePageBuildEverywhere) {
  const std::u16string files[] = {u"Plze\u0148.csv", u"Plzen\u030C.csv"};
  for (const char* language : {"de_DE", "cs_CZ", "C"}) {
    auto& locales = pelmaris::testing::CompiledLocales::Get();
    const bool posix = std::string(language) == "C";
    const auto locale_folder = posix ? std::optional(std::filesystem::path()) : locales.Folder(language);
    const auto settings = posix ? std::optional(pelmaris::core::Locale::Posix()) : locales.Read(language);
    if (!locale_folder || !settings) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + language);
    const std::string name = posix ? "C" : std::string(language) + ".UTF-8";
    pelmaris::testing::ScopedEnvironment environment({{"LOCPATH", posix ? nullptr : locale_folder->c_str()}, {"LC_ALL", name.c_str()}});
    pelmaris::core::ScopedLocale scoped(*settings);
    for (const std::u16string& file_name : files) {
      SCOPED_TRACE(std::string(language) + " " + CString(file_name).ToUtf8());
      while (!query_->m_arrTables.IsEmpty()) doc_.DeleteTable(query_->m_arrTables[0]);
      doc_.m_arrDimensions.RemoveAll();
      doc_.m_arrMeasures.RemoveAll();
      std::filesystem::remove_all(folder_.Path() / "data");
      std::filesystem::create_directory(folder_.Path() / "data");
      const CString file = folder_.File("data/" + CString(file_name).ToUtf8());
      WriteBytes(file, EncodedFile(u"M\u011bsto;amount\r\nPlze\u0148;1\r\nBrno;2\r\n", pelmaris::core::TextEncoding::Utf8));
      Link({file});
      const CTable& table = *query_->m_arrTables[0];
      ASSERT_EQ(table.m_arrFields.GetSize(), 2);
      EXPECT_EQ(table.m_arrFields[0]->m_strName, u"M\u011bsto");
      const std::string output = BuiltCityMembers(u"M\u011bsto");
      EXPECT_NE(output.find("Plze\xC5\x88\r\n"), std::string::npos) << output;
      EXPECT_NE(output.find("Brno\r\n"), std::string::npos) << output;
    }
  }
}

}  // namespace
