// What the dialogs say about a script that failed: the host's line about the script, else all
// it wrote, else an empty reason for an exit that went wrong; nothing for a clean run.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/shell/ScriptRunFailure.h"
#include "platform/core/process.h"
#include "platform/core/text_codec.h"

namespace {

TEST(ScriptRunFailure, HostLineElseItsOutputElseEmptyForABadExit) {
  TempFolder folder;
  const CString script = folder.File("fetch.vbs");
  struct Case {
    CString errors;
    int exit_code;
    std::optional<CString> failure;
  };
  const Case cases[] = {
      {u"", 0, std::nullopt},
      {u"", 3, CString()},
      {script + u"(4, 2) Microsoft VBScript runtime error: Type mismatch\r\nmore", 1,
       script + u"(4, 2) Microsoft VBScript runtime error: Type mismatch"},
      {u"\xFEFF  Out of memory\r\n", 0, CString(u"Out of memory")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.errors.ToUtf8());
    const CString error_path = folder.File("fetch.err");
    WriteBytes(error_path, pelmaris::core::Utf16ToUtf16LeBytes(test.errors.Str()));
    pelmaris::core::ProcessOptions options;
    options.argv = {u"/bin/sh", u"-c", u"exit " + CString(std::to_string(test.exit_code))};
    pelmaris::core::Process process;
    ASSERT_TRUE(process.Start(options));
    process.Wait();
    EXPECT_EQ(ScriptRunFailure(process, script, error_path), test.failure);
  }
}

}  // namespace
