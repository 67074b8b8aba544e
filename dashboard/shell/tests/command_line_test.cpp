/*
 * Feeds argument lists to ParseCommandLine and compares the fields it leaves in a fresh
 * CMyCommandLineInfo with the expected row of a table. The rows cover both switch prefixes, letter
 * case, unknown switches, and Linux paths that begin with a slash and so look like switches.
 */
#include <gtest/gtest.h>

#include "dashboard/shell/MyCommandLineInfo.h"

namespace {

TEST(DashboardCommandLine, SwitchesTable) {
  // Case counts for the task switch but not for clipboard: "-CLIPBOARD" is accepted, while
  // "/Task:x" is dropped and is not taken for the file name either.
  const struct {
    std::vector<CString> args;
    bool clipboard;
    bool task;
    const char* task_file;
    const char* log_file;
    const char* file;
  } cases[] = {
      {{u"/clipboard"}, true, false, "", "", ""},
      {{u"-CLIPBOARD", u"a.dashboard"}, true, false, "", "", "a.dashboard"},
      {{u"clipboard"}, false, false, "", "", "clipboard"},
      {{u"/Task:x", u"a.dashboard"}, false, false, "", "", "a.dashboard"},
      {{u"/nologo", u"-x", u"/home/u/a.dashboard"}, false, false, "", "", "/home/u/a.dashboard"},
      {{u"/task:t.dashboardtask", u"/clipboard", u"/log:run.log", u"s.dashboard"}, true, true, "t.dashboardtask", "run.log", "s.dashboard"},
      {{u"/log:run.log"}, false, false, "", "run.log", ""},
      {{u"/home/u/a.dashboard"}, false, false, "", "", "/home/u/a.dashboard"},
      {{u"-task:/tmp/x y", u"/logs/a.dashboard"}, false, true, "/tmp/x y", "", "/logs/a.dashboard"},
  };
  for (const auto& c : cases) {
    CMyCommandLineInfo info;
    ParseCommandLine(info, c.args);
    SCOPED_TRACE(c.args.front().ToUtf8());
    EXPECT_EQ(info.m_bClipboard, c.clipboard);
    EXPECT_EQ(info.m_bTask, c.task);
    EXPECT_EQ(info.m_strTaskFile.ToUtf8(), c.task_file);
    EXPECT_EQ(info.m_strLogFile.ToUtf8(), c.log_file);
    EXPECT_EQ(info.m_strFileName.ToUtf8(), c.file);
  }
}

}  // namespace
