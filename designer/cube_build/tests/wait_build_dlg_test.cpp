#include "designer/cube_build/WaitBuildDlg.h"

#include <gtest/gtest.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/text_codec.h"
#include "platform/core/ui_services.h"

namespace {

CString ChildProgram() { return CString(PELMARIS_BIN_DIR) + u"/../tests/core_test_child"; }

pelmaris::core::ProcessOptions Child(std::vector<CString> steps) {
  pelmaris::core::ProcessOptions options;
  options.argv = {ChildProgram()};
  options.argv.insert(options.argv.end(), steps.begin(), steps.end());
  return options;
}

// One tick of the dialog's timer; true when the dialog has ended.
bool Tick(CWaitBuildDlg& dialog) {
  dialog.OnTimer(CWaitBuildDlg::kTimerId);
  return dialog.HasEnded();
}

void WriteUtf16(const CString& path, const CString& text) {
  WriteBytes(path, pelmaris::core::Utf16ToUtf16LeBytes(text.Str()));
}

struct BuildFiles {
  BuildFiles() {
    WriteUtf16(script, u"\xFEFF" u"Dim a\r\n  a = 1\r\n\tb = CDbl(\"x\")   \r\nWScript.Quit 102\r\n");
  }
  TempFolder folder;
  CString script = folder.File("cube.vbs");
  CString log = folder.File("cube.log");
  CString err = folder.File("cube.err");
};

TEST(WaitBuildDlg, ScriptErrorMessageNamesTheLine) {
  BuildFiles files;
  struct Case {
    CString error;
    CString expected;
  };
  const Case cases[] = {
      {files.script + u"(3, 2) VBScript runtime error: Type mismatch\r\nmore", 
       u"VBScript runtime error: Type mismatch\n\nb = CDbl(\"x\")"},
      {u"  " + files.script + u"(0, 1) VBScript compilation error: Expected ')'\n", 
       u"VBScript compilation error: Expected ')'\n\nDim a"},
      {files.script + u" could not be read", files.script + u" could not be read\n\nDim a"},
      {u"sh: 1: cscript: not found", u""},
      {u"", u""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.error.ToUtf8());
    EXPECT_EQ(ScriptErrorMessage(test.error, files.script), test.expected);
  }
}

TEST(WaitBuildDlg, LastLogLine) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Generating cube...\r\n0 rows added\r\n500 rows added\r\n", u"500 rows added"},
      {u"Generating cube...\r\n1,000 rows added", u"1,000 rows added"},
      {u"only line\r\n", u"only line"},
      {u"", u""},
  };
  for (const auto& [log, expected] : cases) {
    SCOPED_TRACE(CString(log).ToUtf8());
    EXPECT_EQ(LastLogLine(log), expected);
  }
}

TEST(WaitBuildDlg, EndCheckDecidesFromTheScriptsFiles) {
  struct Case {
    const char* name;
    const char* exit_code;
    CString error;  // "{script}" stands for the script's path
    CString log;
    int result;
    CString message;  // start of the one message shown, empty for none
  };
  const Case cases[] = {
      {"built", "102", u"", u"Generating cube...\r\ntotal: 12 rows added\r\n12 rows added. Compacting cube...\r\n", IDOK,
       u""},
      {"script error", "65", u"{script}(3, 2) VBScript runtime error: Type mismatch\r\n", u"total: 3 rows added\r\n",
       IDCANCEL, u"VBScript runtime error: Type mismatch\n\nb = CDbl(\"x\")"},
      {"empty cube", "103", u"", u"total: 0 rows added\r\nError : Cube is empty.\r\n", IDCANCEL,
       u"Your cube is empty. Please refine your query:\n\nSELECT 1"},
      {"host failed without a script message", "66", u"cannot open the file\r\n", u"", IDCANCEL,
       u"The cube could not be built"},
      {"other error text and a finished script", "102", u"warning: something\r\n", u"total: 4 rows added\r\n", IDOK,
       u""},
  };
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    BuildFiles files;
    CString error = test.error;
    error.Replace(u"{script}", files.script);
    WriteUtf16(files.err, error);
    WriteUtf16(files.log, test.log);
    pelmaris::core::Process process;
    ASSERT_TRUE(process.Start(Child({u"exit", CString(test.exit_code)})));
    process.Wait();
    CWaitBuildDlg dialog(&process, process.GetId());
    dialog.m_strLogFile = files.log;
    dialog.m_strErrorFile = files.err;
    dialog.m_strScriptFile = files.script;
    dialog.m_strSql = u"SELECT 1";
    ui.ClearMessages();
    dialog.OnInitDialog();
    EXPECT_TRUE(Tick(dialog));
    EXPECT_EQ(dialog.GetResult(), test.result);
    const auto messages = ui.GetMessages();
    if (test.message.IsEmpty()) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text.Left(test.message.GetLength()), test.message);
    }
  }
}

TEST(WaitBuildDlg, ShowsProgressWhileRunningAndCancelStopsTheScript) {
  BuildFiles files;
  WriteUtf16(files.log, u"Generating cube...\r\n0 rows added\r\n500 rows added\r\n");
  pelmaris::core::Process process;
  ASSERT_TRUE(process.Start(Child({u"sleep", u"20000"})));
  CWaitBuildDlg dialog(&process, process.GetId());
  dialog.m_strLogFile = files.log;
  dialog.m_strErrorFile = files.err;
  dialog.m_strScriptFile = files.script;
  dialog.OnInitDialog();
  for (int tick = 0; tick < 99; ++tick) EXPECT_FALSE(Tick(dialog));
  EXPECT_EQ(dialog.GetProgressPosition(), 99);
  EXPECT_FALSE(Tick(dialog));
  EXPECT_EQ(dialog.GetProgressPosition(), 0);  // wraps and keeps moving
  EXPECT_EQ(dialog.GetStatus(), u"500 rows added");
  EXPECT_TRUE(dialog.OnCancel());
  EXPECT_EQ(dialog.GetResult(), IDCANCEL);
  EXPECT_FALSE(process.IsRunning());
}

}  // namespace
