#include "designer/app/MyCommandLineInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CommandLine, SwitchesAndProjectFile) {
  struct Case {
    std::vector<CString> arguments;
    bool build;
    const char16_t* log;
    const char16_t* file;
  };
  const Case cases[] = {
      {{u"/build", u"/home/ann/sales.cubproj", u"/log:/home/ann/run.log"}, true, u"/home/ann/run.log",
       u"/home/ann/sales.cubproj"},
      {{u"/BUILD", u"sales.cubproj"}, true, u"", u"sales.cubproj"},
      {{u"-build", u"/log=run.log", u"sales.cubproj"}, true, u"run.log", u"sales.cubproj"},
      // The log switch is case-sensitive: in capitals it is ignored, never a project.
      {{u"/build", u"/LOG:run.log", u"sales.cubproj"}, true, u"", u"sales.cubproj"},
      {{u"/first", u"/deletehistory", u"/AdjustDirectoryAndRebuild", u"a.cubproj"}, false, u"", u"a.cubproj"},
      // A path that starts like a switch is still a path.
      {{u"/logs/sales.cubproj", u"/build"}, true, u"", u"/logs/sales.cubproj"},
      {{u"/buildings/a.cubproj"}, false, u"", u"/buildings/a.cubproj"},
      {{u"a.cubproj", u"b.cubproj"}, false, u"", u"a.cubproj"},
      {{}, false, u"", u""},
  };
  for (const Case& test : cases) {
    CString trace;
    for (const CString& argument : test.arguments) trace += argument + u" ";
    SCOPED_TRACE(trace.ToUtf8());
    CMyCommandLineInfo info;
    ParseCommandLine(info, test.arguments);
    EXPECT_EQ(info.m_bBuild, test.build);
    EXPECT_EQ(info.m_strLogFile, CString(test.log));
    EXPECT_EQ(info.m_strFileName, CString(test.file));
  }
}

}  // namespace
