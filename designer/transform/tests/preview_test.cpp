// The preview script through the real script host: rows, the cap, odd values, failures.
#include <filesystem>
#include <fstream>

#include "designer/model/TransformationGroupConvertToDate.h"
#include "designer/model/TransformationGroupConvertToNumber.h"
#include "designer/model/TransformationGroupCustom.h"
#include "designer/model/TransformationGroupReplace.h"
#include "designer/transform/tests/transform_test_support.h"

namespace {

std::unique_ptr<CTransformationGroupBase> Custom(const CString& code) {
  auto step = std::make_unique<CTransformationGroupCustom>();
  step->m_strCode = code;
  return step;
}

std::unique_ptr<CTransformationGroupBase> ToNumber(const CString& symbol) {
  auto step = std::make_unique<CTransformationGroupConvertToNumber>();
  step->m_strDecimalSymbol = symbol;
  return step;
}

std::unique_ptr<CTransformationGroupBase> ToDate(const CString& format, const CString& month_names) {
  auto step = std::make_unique<CTransformationGroupConvertToDate>();
  step->m_strFormat = format;
  step->m_strMonthNames = month_names;
  return step;
}

const CString kEnglishMonths =
    u"January;February;March;April;May;June;July;August;September;October;November;December";
const CString kPrintDate = u"a = Year(a) & \"-\" & Month(a) & \"-\" & Day(a)";

}  // namespace

using PreviewTest = TransformTest;

TEST_F(PreviewTest, RowsKeepTheirColumns) {
  struct Case {
    const char* name;
    std::vector<CString> values;
    std::vector<std::function<std::unique_ptr<CTransformationGroupBase>()>> steps;
    std::vector<std::pair<CString, CString>> rows;
  };
  const std::vector<Case> cases = {
      {"empty chain", {u"a", u"b c"}, {}, {{u"a", u"a"}, {u"b c", u"b c"}}},
      {"semicolon and line break",
       {u"a;b"},
       {[] { return Custom(u"a = \"x\" & vbCrLf & \"y\""); }},
       {{u"a;b", u"x\r\ny"}}},
      {"no number stays", {u"n/a", u"12"}, {[] { return ToNumber(u"."); }}, {{u"n/a", u"n/a"}, {u"12", u"12"}}},
      {"comma symbol", {u"1.234,5"}, {[] { return ToNumber(u","); }}, {{u"1.234,5", u"1234.5"}}},
      {"empty symbol", {u"12.5"}, {[] { return ToNumber(u""); }}, {{u"12.5", u"125"}}},
      {"null result", {u"a"}, {[] { return Custom(u"a = Null"); }}, {{u"a", u""}}},
      {"empty value", {u"", u"b"}, {}, {{u"", u""}, {u"b", u"b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dialog = MakeDialog(c.values);
    for (const auto& make : c.steps) dialog->m_field.AddTransformation(make());
    dialog->RefreshPreview();
    EXPECT_EQ(Rows(*dialog), c.rows);
    EXPECT_EQ(dialog->GetPreviewMessage(), u"");
  }
  EXPECT_EQ(PreviewCellText(u"x\r\ny\nz"), u"x y z");
}

TEST_F(PreviewTest, ShowsTheFirst101Values) {
  // The second prefix holds the bytes of CR LF across two characters: only whole characters
  // end a line.
  for (const CString& prefix : {CString(), CString(u"\u0D00\u0A00\u0100")}) {
    std::vector<CString> values;
    for (int value_idx = 0; value_idx < 200; ++value_idx) values.push_back(prefix + CString(std::to_string(value_idx)));
    auto dialog = MakeDialog(values);
    dialog->RefreshPreview();
    ASSERT_EQ(dialog->GetPreviewRows().size(), 101u);
    EXPECT_EQ(dialog->GetPreviewRows().back().source, prefix + u"100");
  }
}

TEST_F(PreviewTest, ConvertToDateRules) {
  struct Case {
    CString value;
    CString format;
    CString month_names;
    CString date;
  };
  const std::vector<Case> cases = {
      {u"7/5/08", u"%D/%M/%Y", kEnglishMonths, u"2008-5-7"},
      {u"31/12/1999", u"%D/%M/%Y", kEnglishMonths, u"1999-12-31"},
      {u"01/01/79", u"%D/%M/%Y", kEnglishMonths, u"2079-1-1"},
      {u"01/01/80", u"%D/%M/%Y", kEnglishMonths, u"1980-1-1"},
      {u"20081231", u"%Y%M%D", kEnglishMonths, u"2008-12-31"},
      {u"5 march 2008", u"%D %MN %Y", kEnglishMonths, u"2008-3-5"},
      {u"2008-05", u"%Y-%M", kEnglishMonths, u"1970-1-1"},
      {u"nothing", u"%D/%M/%Y", kEnglishMonths, u"1970-1-1"},
      // An empty entry matches every value that no earlier name matched, and takes nothing.
      {u"5 2008", u"%D %MN%Y", u"January;;March", u"2008-2-5"},
      {u"5 март 2008", u"%D %MN %Y", u"январь;февраль;март;апрель;май;июнь;июль;август;сентябрь;октябрь;ноябрь;декабрь",
       u"2008-3-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.ToUtf8() + " " + c.format.ToUtf8());
    auto dialog = MakeDialog({c.value});
    dialog->m_field.AddTransformation(ToDate(c.format, c.month_names));
    dialog->m_field.AddTransformation(Custom(kPrintDate));
    dialog->RefreshPreview();
    ASSERT_EQ(dialog->GetPreviewRows().size(), 1u) << dialog->GetPreviewMessage().ToUtf8();
    EXPECT_EQ(dialog->GetPreviewRows()[0].transformed, c.date);
  }
}

TEST_F(PreviewTest, AFailedScriptShowsTheHostsMessageAndNoRows) {
  struct Case {
    const char* name;
    CString body;
    const char* message_part;
  };
  const std::vector<Case> cases = {
      {"syntax error", u"a = (", "compilation error"},
      {"end function in the body", u"End Function", "compilation error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dialog = MakeDialog({u"a", u"b"});
    dialog->RefreshPreview();
    ASSERT_EQ(dialog->GetPreviewRows().size(), 2u);
    dialog->m_field.AddTransformation(Custom(c.body));
    dialog->RefreshPreview();
    EXPECT_TRUE(dialog->GetPreviewRows().empty());
    EXPECT_NE(dialog->GetPreviewMessage().ToUtf8().find(c.message_part), std::string::npos)
        << dialog->GetPreviewMessage().ToUtf8();
  }
}

TEST_F(PreviewTest, MissingSourceWritesNoScript) {
  auto dialog = MakeDialog({u"a"});
  std::filesystem::remove(dialog->m_strSourceDataFile.ToUtf8());
  dialog->RefreshPreview();
  EXPECT_TRUE(dialog->GetPreviewRows().empty());
  EXPECT_EQ(dialog->GetPreviewMessage(), u"");
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "work" / "preview.vbs"));
}

TEST_F(PreviewTest, ScriptIsUtf16AndPrivate) {
  auto dialog = MakeDialog({u"1 Ιανουάριος 2001"});
  dialog->m_field.AddTransformation(ToDate(u"%D %MN %Y", u"Ιανουάριος"));
  dialog->m_field.AddTransformation(Custom(kPrintDate));
  // An older copy of the values with wider rights.
  const auto values = folder_.Path() / "work" / "preview_values.txt";
  std::ofstream(values) << "old";
  std::filesystem::permissions(values, std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  dialog->RefreshPreview();
  ASSERT_EQ(dialog->GetPreviewRows().size(), 1u);
  EXPECT_EQ(dialog->GetPreviewRows()[0].transformed, u"2001-1-1");
  const auto script = folder_.Path() / "work" / "preview.vbs";
  EXPECT_EQ(ReadBytes(CString(script.string())).substr(0, 2), "\xFF\xFE");
  for (const auto& path : {script, values}) {
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << path;
  }
}

TEST_F(PreviewTest, OneToOneRunPrintsEveryValueAfterTheFirstSteps) {
  std::vector<CString> values;
  for (int value_idx = 0; value_idx < 150; ++value_idx) values.push_back(u"v" + CString(std::to_string(value_idx)));
  auto dialog = MakeDialog(values);
  auto replace = std::make_unique<CTransformationGroupReplace>();
  replace->m_strFind = u"v";
  replace->m_strReplacement = u"w";
  dialog->m_field.AddTransformation(std::move(replace));
  dialog->m_field.AddTransformation(Custom(u"a = a & \"!\""));
  dialog->m_field.AddTransformation(Custom(u"a = a & \"?\""));
  const auto run = dialog->WritePreviewScript(1, u"onetoone", true);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "work" / "onetoone.vbs"));
  const CString output = ReadUtf16File(folder_.File("work/onetoone_log.txt"));
  EXPECT_EQ(output.Left(10), u"w0\r\nw1\r\nw2");
  EXPECT_EQ(output.Right(6), u"w149\r\n");
}

TEST_F(PreviewTest, CancelEndsAnEndlessScript) {
  auto dialog = MakeDialog({u"a"});
  dialog->m_field.AddTransformation(Custom(u"Do\r\nLoop"));
  int waits = 0;
  pelmaris::core::RegisterModalRunner<CPreviewWaitDlg>(std::function<int(CPreviewWaitDlg&)>([&waits](CPreviewWaitDlg&) {
    ++waits;
    return IDCANCEL;
  }));
  const auto started = std::chrono::steady_clock::now();
  dialog->RefreshPreview();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(dialog->GetPreviewRows().empty());
  EXPECT_EQ(dialog->GetPreviewMessage(), u"");
}

TEST_F(PreviewTest, OddSourceFilesGiveTheRowsThatCanBeRead) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<CString> first_sources;
  };
  const std::vector<Case> cases = {
      {"odd byte length", pelmaris::core::Utf16ToUtf16LeBytes(u"a\r\nb\r\n") + "c", {u"a", u"b"}},
      {"no line end", pelmaris::core::Utf16ToUtf16LeBytes(u"abc"), {u"abc"}},
      {"10 MB line", pelmaris::core::Utf16ToUtf16LeBytes(std::u16string(5'000'000, u'x') + u"\r\nb\r\n"),
       {CString(std::u16string(5'000'000, u'x')), u"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dialog = MakeDialog({});
    WriteBytes(dialog->m_strSourceDataFile, c.bytes);
    dialog->RefreshPreview();
    ASSERT_GE(dialog->GetPreviewRows().size(), c.first_sources.size());
    for (std::size_t row = 0; row < c.first_sources.size(); ++row) {
      EXPECT_EQ(dialog->GetPreviewRows()[row].source, c.first_sources[row]);
    }
  }
}

TEST_F(PreviewTest, WaitEndsAtItsLimit) {
  pelmaris::core::Process sleeper;
  pelmaris::core::ProcessOptions options;
  options.argv = {u"sleep", u"5"};
  ASSERT_TRUE(sleeper.Start(options));
  CPreviewWaitDlg wait(&sleeper, std::chrono::steady_clock::now());
  wait.OnInitDialog();
  wait.OnTimer(CWaitDlg::kTimerId);
  EXPECT_TRUE(wait.HasEnded());
  EXPECT_EQ(wait.GetResult(), IDCANCEL);
  sleeper.Terminate();
}
