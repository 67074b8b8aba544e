#pragma once
// Runs VBScript text in the real script host and returns what it echoed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/split_array.h"
#include "designer/model/tests/model_test_support.h"
#include "platform/core/process.h"
#include "platform/core/text_codec.h"

inline CString ScriptHostForTests() { return CString(PELMARIS_BIN_DIR) + u"/cscript"; }

inline bool ScriptHostBuilt() { return std::filesystem::exists(ScriptHostForTests().ToUtf8()); }

// The lines the script wrote to standard output and error, without the last empty one.
inline std::vector<CString> RunScript(const TempFolder& folder, const CStringArray& lines) {
  CString text;
  for (const CString& line : lines) text += line + u"\r\n";
  std::ofstream(folder.Path() / "run.vbs", std::ios::binary) << text.ToUtf8();
  pelmaris::core::ProcessOptions options;
  options.argv = {ScriptHostForTests(), u"//U", u"/nologo", folder.File("run.vbs")};
  options.stdout_file = folder.File("run.out");
  options.stderr_to_stdout = true;
  pelmaris::core::Process host;
  EXPECT_TRUE(host.Start(options)) << host.GetError().ToUtf8();
  host.Wait();
  std::ifstream in(folder.Path() / "run.out", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CString output(pelmaris::core::Utf16LeBytesToUtf16(bytes));
  output.Replace(u"\xFEFF", u"");
  CSplitArray split(output);
  std::vector<CString> echoed(split.begin(), split.end());
  if (!echoed.empty() && echoed.back().IsEmpty()) echoed.pop_back();
  return echoed;
}
