#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "designer/model/AppServices.h"
#include "designer/model/tests/model_test_support.h"
#include "designer/model/tests/script_host_support.h"
#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "platform/core/registry.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::core::RegistryValue;

// Without a script host nothing registers the stand-in: the entry as it stands is read.
TEST(ModelAppServicesTest, ExcelVersionFromTheClassesRoot) {
  pelmaris::core::SetScriptHostPath(u"/nonexistent/cscript");
  const std::pair<RegistryValue, int> cases[] = {
      {RegistryValue::String(u"Excel.Application.16"), 16},
      {RegistryValue::String(u"excel.application.12"), 12},
      {RegistryValue::String(u"Excel.Application"), 0},
      {RegistryValue::String(u"Word.Application.16"), 0},
      {RegistryValue::DWord(16), 0},
  };
  for (const auto& [value, version] : cases) {
    pelmaris::core::RegisterClassesRootValue(u"Excel.Application\\CurVer", u"", value);
    EXPECT_EQ(GetExcelVersion(), version);
  }
  pelmaris::core::SetScriptHostPath(u"");
}

// The cube script's first line names the version the script host itself reads, even in a
// process that registered nothing of its own (its entry here is empty).
TEST(ModelAppServicesTest, ExcelVersionIsTheScriptHostsAnswer) {
  if (!ScriptHostBuilt()) PELMARIS_MISSING_PEER("the script host cscript");
  pelmaris::core::RegisterClassesRootValue(u"Excel.Application\\CurVer", u"", RegistryValue::String(u""));
  pelmaris::core::SetScriptHostPath(ScriptHostForTests());
  TempFolder folder;
  CStringArray script;
  script.Add(u"WScript.Echo CreateObject(\"WScript.Shell\").RegRead(\"HKCR\\Excel.Application\\CurVer\\\")");
  const std::vector<CString> answer = RunScript(folder, script);
  ASSERT_EQ(answer.size(), 1u);
  ASSERT_EQ(answer[0].Left(18), u"Excel.Application.");
  EXPECT_EQ(GetExcelVersion(), _wtoi(answer[0].Mid(18)));
  EXPECT_GT(GetExcelVersion(), 0);
  pelmaris::core::SetScriptHostPath(u"");
}

TEST(ModelAppServicesTest, ProductVersionHasPointsAndNoBlanks) {
  const CString version = GetProductVersion();
  EXPECT_EQ(version.Find(u','), -1);
  EXPECT_EQ(version.Find(u' '), -1);
  EXPECT_EQ(version, CString(u"1.0.0.0"));
}

// A long sleep under the script host's name, so the service can find it by name.
pelmaris::core::Process StartFakeHost(const TempFolder& folder) {
  const std::filesystem::path host = folder.Path() / "cscript";
  std::filesystem::copy_file("/bin/sleep", host);
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(host.string()), u"60"};
  pelmaris::core::Process process;
  EXPECT_TRUE(process.Start(options));
  return process;
}

TEST(ModelAppServicesTest, TerminateChildScriptsEndsTheHost) {
  TempFolder folder;
  TerminateChildScripts(0);  // nothing to do
  {
    auto child = StartFakeHost(folder);
    TerminateChildScripts(::getpid());  // the host is a child of this process
    EXPECT_TRUE(child.Wait(std::chrono::milliseconds(5000)));
    EXPECT_TRUE(child.WasSignaled());
  }
  std::filesystem::remove(folder.Path() / "cscript");
  auto host = StartFakeHost(folder);
  TerminateChildScripts(host.GetId());  // the build's process is the host itself
  EXPECT_TRUE(host.Wait(std::chrono::milliseconds(5000)));
}

}  // namespace
