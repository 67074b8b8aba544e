// Access and Excel links, and the wizard's file search, on real files.
#include <thread>

#include "designer/model/ScriptHost.h"
#include "designer/sources/TableDlg.h"
#include "designer/sources/TextFileSearch.h"
#include "designer/sources/tests/sources_test_support.h"
#include "platform/core/process.h"
#include "platform/core/split_array.h"
#include "platform/data/tests/xls_writer.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;
using pelmaris::data::testing::XlsWriter;

TEST(TextFileSearchTest, PatternsInTheLastPartInNameOrder) {
  TempFolder folder;
  for (const char* name : {"b.csv", "A.CSV", "c.txt", "a1.csv"}) WriteBytes(folder.File(name), "x");
  // A folder whose name fits the pattern: neither *.csv nor d.csv itself may find it.
  std::filesystem::create_directory(folder.Path() / "d.csv");
  struct Row {
    const char* pattern;
    std::vector<CString> found;
  };
  // Matching ignores case, but the path found keeps the name on disk: C.TXT gives c.txt. The
  // question mark stands for one character, so a1.csv is left out.
  for (const Row& row : {Row{"*.csv", {u"A.CSV", u"a1.csv", u"b.csv"}}, Row{"?.csv", {u"A.CSV", u"b.csv"}},
                         Row{"C.TXT", {u"c.txt"}}, Row{"d.csv", {}}, Row{"none*", {}}}) {
    SCOPED_TRACE(row.pattern);
    CTextFileSearch search;
    search.AddFile(folder.File(row.pattern));
    search.AddFile(folder.File("c.txt"));  // only the first entry is searched
    std::vector<CString> found;
    for (bool more = search.FindFirst(); more; more = search.FindNext()) found.push_back(search.GetCurrentPath());
    std::vector<CString> expected;
    for (const CString& name : row.found) expected.push_back(folder.Str() + u"/" + name);
    EXPECT_EQ(found, expected);
    // Closing a second time must do no harm.
    search.CloseFind();
    search.CloseFind();
  }
  CTextFileSearch empty;
  EXPECT_FALSE(empty.FindFirst());
}

TEST(AccessLink, ConnectionStringsAndAFileThatIsNoDatabase) {
  // The extension chooses the provider, with case ignored as .ACCDB shows. A semicolon would end
  // the value early, so the path that holds one is put in quotes.
  EXPECT_EQ(CTarnwickDoc::AccessConnectionString(u"/data/Shop.ACCDB"),
            u"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/Shop.ACCDB;Persist Security Info=False;");
  EXPECT_EQ(CTarnwickDoc::AccessConnectionString(u"/data/a;b.mdb"),
            u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/data/a;b.mdb\";");
  TempFolder folder;
  // Has the extension of a database but not its content, so the link must end with one message,
  // before the chooser opens or a table is added.
  WriteBytes(folder.File("not.mdb"), "plain text");
  SourcesDoc d;
  GetHeadlessModalRunner().Clear();
  d.doc.OnLinkAccessFile(folder.File("not.mdb"));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(GetHeadlessModalRunner().GetShownDialogs().empty());
  EXPECT_TRUE(d.query->m_arrTables.IsEmpty());
}

TEST(ExcelLink, SheetsOfTheFirstWorkbookAndTheirDistinctValues) {
  TempFolder folder;
  XlsWriter::Write(folder.File("book.xls").ToUtf8(),
                   {{u"Sales", {{u"Region", u"Amount"}, {u"North", 10.5}, {u"South", 2.0}, {u"North", 1.0}}},
                    {u"Regions", {{u"Region", u"Manager"}, {u"North", u"Ann"}}}});
  // Holds no workbook at all. The link still succeeds, because sheets are read from the first
  // file, while both files become source files of the table.
  WriteBytes(folder.File("other.xls"), "");
  SourcesDoc d;
  // Takes the name Sales$, so the linked sheet must be shown as Sales$1 while its source name
  // stays Sales$.
  d.NewTable(u"x", u"Sales$")->m_nSourceKind = kSourceExcel;  // the name is taken
  GetHeadlessModalRunner().Clear();
  std::vector<CString> listed;
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&listed](CDialogLogic& logic) {
    auto& chooser = dynamic_cast<CTableDlg&>(logic);
    for (auto& row : chooser.m_rows) {
      listed.push_back(row.text);
      row.checked = true;
    }
  });
  CStringArray paths;
  // The pattern is resolved to book.xls, the file the connection string names later.
  paths.Add(folder.File("b*.xls"));
  paths.Add(folder.File("other.xls"));
  d.doc.OnLinkExcelFiles(paths);
  EXPECT_EQ(listed, (std::vector<CString>{u"Regions$", u"Sales$"}));
  ASSERT_EQ(d.query->m_arrTables.GetSize(), 3);
  // Index 0 is the table made above; which of the two linked sheets comes first is left open.
  CTable* sales = d.query->m_arrTables[1]->m_strSourceName == u"Sales$" ? d.query->m_arrTables[1]
                                                                         : d.query->m_arrTables[2];
  EXPECT_EQ(sales->m_strDisplayName, u"Sales$1");
  EXPECT_EQ(sales->m_nSourceKind, kSourceExcel);
  EXPECT_EQ(sales->m_strSourceName, u"Sales$");
  EXPECT_EQ(sales->m_arrSourceFiles.GetSize(), 2);
  EXPECT_EQ(sales->m_strConnectionString, CTarnwickDoc::ExcelConnectionString(folder.File("book.xls")));
  ASSERT_EQ(sales->m_arrFields.GetSize(), 2);
  EXPECT_EQ(sales->m_arrFields[0]->m_strName, u"Region");

  // Its distinct values through the script host: the quotes of the Excel string are escaped.
  const CString host = CString(PELMARIS_BIN_DIR) + u"/cscript";
  if (!std::filesystem::exists(host.ToUtf8())) PELMARIS_MISSING_PEER("the script host is not built");
  SetScriptHostPath(host);
  uint32_t pid = 0;
  auto process = d.doc.FetchDistinctValues(sales->m_arrFields[0], true, false, folder.File("dv.vbs"),
                                           folder.File("dv.log"), folder.File("dv.err"), &pid);
  ASSERT_TRUE(process);
  EXPECT_EQ(process->Wait(), 0) << ReadUtf16File(folder.File("dv.err")).ToUtf8();
  std::vector<CString> values;
  for (const CString& line : CSplitArray(ReadUtf16File(folder.File("dv.log")))) {
    if (!line.IsEmpty()) values.push_back(line);
  }
  std::sort(values.begin(), values.end());
  // North stands in two rows of the sheet and comes back once; the header Region is the column
  // name and no value.
  EXPECT_EQ(values, (std::vector<CString>{u"North", u"South"}));
}

TEST(ExcelLink, NoMatchingFile) {
  TempFolder folder;
  SourcesDoc d;
  CStringArray paths;
  paths.Add(folder.File("none.xls"));
  // No workbook matches, so the link ends with the message and no chooser has to be answered.
  d.doc.OnLinkExcelFiles(paths);
  EXPECT_EQ(Messages(), std::vector<CString>{u"No such file"});
}

}  // namespace
