#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "platform/core/ui_services.h"
#include "platform/core/tests/message_texts.h"

namespace {

// Bytes of the archive forms, written by hand from the file layout.
struct Bytes {
  std::string data;
  Bytes& Int(std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>((value >> shift) & 0xFF);
    return *this;
  }
  Bytes& Int64(std::int64_t value) {
    for (int shift = 0; shift < 64; shift += 8) data += static_cast<char>((value >> shift) & 0xFF);
    return *this;
  }
  // Unicode strings: FF FE FF, a length byte, UTF-16LE (ASCII texts here).
  Bytes& Str(const std::string& text) {
    data += "\xFF\xFE\xFF";
    data += static_cast<char>(text.size());
    for (char ch : text) {
      data += ch;
      data += '\0';
    }
    return *this;
  }
  Bytes& Raw(const std::string& raw) {
    data += raw;
    return *this;
  }
};

Bytes HandWrittenFile(int variable_kind_in_middle) {
  Bytes file;
  file.Int(0x0CB3871F).Int(1);
  file.Int(1).Str("General:title").Str("Sales board");  // a tag property: waits for the refresh
  file.Int(2);
  file.Int(3).Str("General:Report Type").Str("393").Str("General:Name").Str("Bars").Str("Portlet:title").Str("Units");
  file.Int(2).Str("General:Report Type").Str("390").Str("General:Name").Str("Table");
  file.Int(1).Str("logo.gif").Int(static_cast<std::int32_t>(0x8000000A)).Int64(1700000000).Int(0).Int(3).Raw("GIF");
  file.Int(3);
  file.Str("month").Int(1).Str("Today").Str("").Str("Days").Int(-1).Str("%Y-%m").Str("");
  file.Str("odd").Int(variable_kind_in_middle).Str("").Str("").Str("").Int(0).Str("").Str("");
  file.Str("answer").Int(0).Str("").Str("value = 42").Str("").Int(0).Str("").Str("");
  return file;
}

class DashboardFile : public testing::Test {
 protected:
  void SetUp() override { pelmaris::core::GetHeadlessUiServices().ClearMessages(); }
  std::vector<CString> Messages() const {
    return pelmaris::testing::MessageTexts(pelmaris::core::GetHeadlessUiServices());
  }
  // Loads without the render of the interactive open (no cube here).
  bool Load(CDashboardDoc& doc, const CString& path) { return OpenDocumentForTask(doc, path); }

  TempHome home;
};

}  // namespace

TEST_F(DashboardFile, SavedDocumentLoadsAndSavesTheSameBytes) {
  CDashboardDoc doc;
  doc.DeleteContents();
  doc.m_dashboard.SetValueByName(u"General:title", u"Quarterly");
  for (const char16_t* type : {u"Bar Report", u"Pie Report"}) {
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_REPORT_TYPE, type);
    report->RefreshProperties();
    report->SetValueByName(u"Portlet:title", u"Größe & <Umsatz>");
    doc.m_arrReports.Add(std::move(report));
  }
  auto dependency = std::make_unique<CFileDependency>();
  dependency->m_strName = u"style.css";
  dependency->m_nKind = 1;
  dependency->m_time = 1234567890;
  dependency->m_data = {'a', 0, 'b', 0};
  dependency->m_nSize = 4;
  doc.m_arrFileDependencies.Add(std::move(dependency));
  auto variable = std::make_unique<CVariable>();
  variable->m_strName = u"day";
  variable->m_nKind = kVariableDate;
  variable->m_strReferenceDate = u"Today";
  variable->m_strDateFormat = u"%d";
  doc.m_arrVariables.Add(std::move(variable));

  ASSERT_TRUE(doc.OnSaveDocument(home.File("first.dashboard")));
  const std::string first = ReadBytes(home.File("first.dashboard"));
  // Variables: the count holds only the stored kinds ("projectname" is not written).
  CDashboardDoc again;
  ASSERT_TRUE(Load(again, home.File("first.dashboard")));
  ASSERT_EQ(again.m_arrVariables.GetSize(), 2);
  EXPECT_EQ(again.m_arrVariables[0]->m_strName, CString(u"projectname"));
  EXPECT_EQ(again.m_arrReports.GetSize(), 2);
  again.m_dashboard.RefreshProperties();
  for (const auto& report : again.m_arrReports) report->RefreshProperties();
  EXPECT_EQ(again.m_arrReports[0]->GetValueByName(u"Portlet:title"), CString(u"Größe & <Umsatz>"));
  ASSERT_TRUE(again.OnSaveDocument(home.File("second.dashboard")));
  EXPECT_EQ(ReadBytes(home.File("second.dashboard")), first);
}

TEST_F(DashboardFile, HandWrittenFileLoads) {
  WriteBytes(home.File("hand.dashboard"), HandWrittenFile(5).data);
  CDashboardDoc doc;
  ASSERT_TRUE(Load(doc, home.File("hand.dashboard")));
  ASSERT_EQ(doc.m_arrReports.GetSize(), 2);
  EXPECT_EQ(doc.m_arrReports[0]->GetValue(IDS_NAME), CString(u"Bars"));
  EXPECT_EQ(doc.m_arrReports[1]->GetValue(IDS_REPORT_TYPE), CString(u"390"));
  // The kind-5 variable is dropped; the one after it loads.
  ASSERT_EQ(doc.m_arrVariables.GetSize(), 3);
  EXPECT_EQ(doc.m_arrVariables[1]->m_strName, CString(u"month"));
  EXPECT_EQ(doc.m_arrVariables[1]->m_nOffset, -1);
  EXPECT_EQ(doc.m_arrVariables[2]->m_strCode, CString(u"value = 42"));
  ASSERT_EQ(doc.m_arrFileDependencies.GetSize(), 1);
  EXPECT_EQ(doc.m_arrFileDependencies[0]->m_time, 1700000000);
  EXPECT_EQ(doc.m_arrFileDependencies[0]->m_nSize, 3);
  // The default template's tag property takes its value at once; the report's waits for the refresh.
  EXPECT_EQ(doc.m_dashboard.GetValueByName(u"General:title"), CString(u"Sales board"));
  EXPECT_FALSE(doc.m_arrReports[0]->HasProperty(u"Portlet:title"));
  doc.m_dashboard.RefreshProperties();
  doc.m_arrReports[0]->RefreshProperties();
  EXPECT_EQ(doc.m_dashboard.GetValueByName(u"General:title"), CString(u"Sales board"));
  EXPECT_EQ(doc.m_arrReports[0]->GetValueByName(u"Portlet:title"), CString(u"Units"));
}

TEST_F(DashboardFile, ThirtyTwoBitTimeLoads) {
  Bytes file;
  file.Int(0x0CB3871F).Int(1).Int(0).Int(0);
  file.Int(1).Str("a.txt").Int(1000).Int(7).Int(2).Raw("hi");
  file.Int(0);
  WriteBytes(home.File("old.dashboard"), file.data);
  CDashboardDoc doc;
  ASSERT_TRUE(Load(doc, home.File("old.dashboard")));
  ASSERT_EQ(doc.m_arrFileDependencies.GetSize(), 1);
  EXPECT_EQ(doc.m_arrFileDependencies[0]->m_time, 1000);
  EXPECT_EQ(doc.m_arrFileDependencies[0]->m_nKind, 7);
}

TEST_F(DashboardFile, WrongMagicOrVersionShowsItsMessageAndEmptiesTheDocument) {
  struct Case {
    std::int32_t magic;
    std::int32_t version;
    const char16_t* message;
  };
  const Case cases[] = {{0x12345678, 1, u"This file is not a valid project."},
                        {0x0CB3871F, 2, u"Please use the newest version of this program to open this file."}};
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.message).ToUtf8());
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
    Bytes file;
    file.Int(test.magic).Int(test.version).Int(0).Int(0).Int(0).Int(0);
    WriteBytes(home.File("bad.dashboard"), file.data);
    CDashboardDoc doc;
    doc.DeleteContents();
    doc.m_arrReports.Add(std::make_unique<CMyReport>());
    EXPECT_FALSE(doc.OnOpenDocument(home.File("bad.dashboard")));
    EXPECT_EQ(Messages(), std::vector<CString>{test.message});
    EXPECT_EQ(doc.m_arrReports.GetSize(), 0);
    EXPECT_EQ(doc.m_arrVariables.GetSize(), 1);
  }
  // Older versions load.
  Bytes old;
  old.Int(0x0CB3871F).Int(0).Int(0).Int(0).Int(0).Int(0);
  WriteBytes(home.File("v0.dashboard"), old.data);
  CDashboardDoc doc;
  EXPECT_TRUE(Load(doc, home.File("v0.dashboard")));
}

TEST_F(DashboardFile, DamagedFilesAreRefusedAndLeaveAnEmptyDocument) {
  const std::string whole = HandWrittenFile(0).data;
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  for (std::size_t cut = 1; cut < whole.size(); ++cut) cases.push_back({"cut", whole.substr(0, cut)});
  auto replaced = [&](std::size_t at, std::int32_t value) {
    Bytes number;
    number.Int(value);
    std::string bytes = whole;
    bytes.replace(at, 4, number.data);
    return bytes;
  };
  // Offsets of the counts in HandWrittenFile: report count after the dashboard block.
  const std::size_t report_count_at = 8 + 4 + (4 + 13 * 2) + (4 + 11 * 2);
  cases.push_back({"report count -1", replaced(report_count_at, -1)});
  cases.push_back({"report count 2^31-1", replaced(report_count_at, 0x7FFFFFFF)});
  const std::size_t size_at = whole.find("GIF") - 4;
  cases.push_back({"dependency size beyond the file", replaced(size_at, 0x7FFFFFF0)});
  cases.push_back({"dependency size -1", replaced(size_at, -1)});
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.name) + " at " + std::to_string(test.bytes.size()));
    WriteBytes(home.File("damaged.dashboard"), test.bytes);
    CDashboardDoc doc;
    EXPECT_FALSE(Load(doc, home.File("damaged.dashboard")));
    EXPECT_EQ(doc.m_arrReports.GetSize(), 0);
    EXPECT_EQ(doc.m_arrFileDependencies.GetSize(), 0);
    EXPECT_EQ(doc.m_arrVariables.GetSize(), 1);
  }
  // An empty file opens as an empty dashboard.
  WriteBytes(home.File("empty.dashboard"), "");
  CDashboardDoc doc;
  EXPECT_TRUE(Load(doc, home.File("empty.dashboard")));
}

// Extraction replaces an older, longer and readable file of the name with a private one; a
// size beyond the bytes held extracts only the bytes held.
TEST_F(DashboardFile, DependenciesExtractWithTheirMarkAndTime) {
  struct Case {
    int kind;
    int size;
    std::string expected;
  };
  const Case cases[] = {{1, 2, std::string("\xFF\xFE\x41\x00", 4)},
                        {0, 2, std::string("\x41\x00", 2)},
                        {-1, 2, std::string("\x41\x00", 2)},
                        {0, 4096, std::string("\x41\x00", 2)}};
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.kind) + " size " + std::to_string(test.size));
    WriteBytes(home.File("x.txt"), "an older copy, longer than the new one");
    ::chmod(home.File("x.txt").ToUtf8().c_str(), 0644);
    CFileDependency dependency;
    dependency.m_strName = u"x.txt";
    dependency.m_nKind = test.kind;
    dependency.m_time = 1600000000;
    dependency.m_data = {0x41, 0x00};
    dependency.m_nSize = test.size;
    const CString path = dependency.Extract(home.Folder());
    EXPECT_EQ(ReadBytes(path), test.expected);
    struct stat info {};
    ASSERT_EQ(::stat(path.ToUtf8().c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1600000000);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

TEST_F(DashboardFile, NamesThatAreNotPlainFileNamesAreRefused) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"logo.png", true}, {u"my logo #1%.png", true}, {u"", false},         {u"../x.png", false},
      {u"a/b.png", false}, {u"a\\b.png", false},       {u"x\r\n", false},    {u"..", false}};
  for (const auto& [name, plain] : cases) {
    SCOPED_TRACE(CString(name).ToUtf8());
    EXPECT_EQ(IsPlainFileName(name), plain);
  }
}

TEST_F(DashboardFile, ProjectNameDropsTheDashboardEnding) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Sales.Dashboard", u"Sales"}, {u"a.b.dashboard", u"a.b"}, {u"Sales", u"Sales"}, {u"report.htm", u"report.htm"}};
  CDashboardDoc doc;
  for (const auto& [title, name] : cases) {
    doc.SetTitle(title);
    EXPECT_EQ(doc.GetProjectName(), CString(name));
  }
}

// The open renders before the program takes the path: the page must name the file opened,
// not "Untitled" nor the file open before it.
TEST_F(DashboardFile, TheOpenRendersThePageUnderTheOpenedFilesName) {
  const std::pair<CString, const char*> files[] = {{home.File("Łódź sales.dashboard"), "Łódź sales"},
                                                   {home.File("Q3_50% plan.Dashboard"), "Q3_50% plan"}};
  for (const auto& [path, name] : files) {
    CDashboardDoc doc;
    doc.OnNewDocument();
    doc.m_dashboard.SetValue(IDS_TEMPLATE, u"<p id=name>[pelmarisvariable:projectname]</p>");
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  CDashboardDoc doc;
  for (const auto& [path, name] : files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(ReadBytes(doc.m_strTempFolder + u"/result.htm"), std::string("\xEF\xBB\xBF<p id=name>") + name + "</p>");
  }
}

TEST_F(DashboardFile, TheTemporaryFolderIsPrivateAndGoesWithTheDocument) {
  CString folder;
  {
    CDashboardDoc doc;
    folder = doc.m_strTempFolder;
    struct stat info {};
    ASSERT_EQ(::stat(folder.ToUtf8().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.Left(home.File("data/Pelmaris/Temp/").GetLength()), home.File("data/Pelmaris/Temp/"));
    WriteBytes(folder + u"/result.htm", "<html>");
  }
  EXPECT_FALSE(std::filesystem::exists(folder.ToUtf8()));

  // A task request the task program has not read yet outlives the document; the rest goes.
  CString request;
  {
    CDashboardDoc doc;
    folder = doc.m_strTempFolder;
    request = folder + u"/pending.createtask";
    WriteBytes(request, "request");
    WriteBytes(folder + u"/chart.png", "png");
  }
  EXPECT_TRUE(std::filesystem::exists(request.ToUtf8()));
  EXPECT_FALSE(std::filesystem::exists((folder + u"/chart.png").ToUtf8()));
}

TEST_F(DashboardFile, GroupCountsBeyondThePageAreRefusedAsDamaged) {
  for (const char* fixture : {"huge_group_rows.dashboard", "huge_group_columns.dashboard"}) {
    SCOPED_TRACE(fixture);
    const CString path = CString(ENGINE_TEST_DIR "/fixtures/") + fixture;
    CDashboardDoc doc;
    ASSERT_FALSE(Load(doc, path));  // before the refusal this load took the count, and a render never ended
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(Messages(), std::vector<CString>{u"The file \"" + path + u"\" has an unexpected format."});
    EXPECT_EQ(doc.m_dashboard.GetValueByName(u"main:Number of Rows"), CString(u"3"));
  }
  // The integer editor's largest value still loads and lists every position.
  Bytes largest;
  largest.Int(0x0CB3871F).Int(1).Int(1).Str("main:Number of Rows").Str("65535").Int(0).Int(0).Int(0);
  WriteBytes(home.File("largest.dashboard"), largest.data);
  CDashboardDoc doc;
  ASSERT_TRUE(Load(doc, home.File("largest.dashboard")));
  CStringArray positions;
  ListPortletPositions(positions, doc.m_dashboard);
  EXPECT_EQ(positions.GetSize(), 65535);
}
