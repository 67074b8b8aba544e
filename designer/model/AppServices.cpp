#include "designer/model/AppServices.h"

#include <unistd.h>

#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "platform/core/registry.h"
#include "platform/script/spreadsheet/spreadsheet_registration.h"

namespace {

constexpr const char16_t* kExcelPrefix = u"Excel.Application.";
constexpr int kExcelPrefixLength = 18;

bool ScriptHostInstalled() { return ::access(pelmaris::core::GetScriptHostPath().ToUtf8().c_str(), X_OK) == 0; }

}  // namespace

int GetExcelVersion() {
  using namespace pelmaris::core;
  // The spreadsheet here is the stand-in inside the script host, which registers it in every
  // host process. The designer's scripts run in that host: where it is installed, the same
  // registration gives the designer the host's answer.
  if (ScriptHostInstalled()) pelmaris::spreadsheet::RegisterClassesRoot();
  const auto value = Registry::Current().QueryValue(RegistryRoot::ClassesRoot, u"Excel.Application\\CurVer", u"");
  if (!value || value->type != REG_SZ) return 0;
  if (value->text.Left(kExcelPrefixLength).CompareNoCase(kExcelPrefix) != 0) return 0;
  return _wtoi(value->text.Mid(kExcelPrefixLength));
}

void TerminateChildScripts(pid_t process_id) {
  using namespace pelmaris::core;
  if (process_id == 0) return;
  const auto children = FindChildProcesses(process_id, u"cscript");
  if (!children.empty()) {
    KillProcessAndWait(children.front().pid);
    return;
  }
  // Here the build starts the script host itself rather than through a command shell, so
  // the process may be the host.
  for (const ProcessInfo& process : ListProcesses()) {
    if (process.pid == process_id && process.name.CompareNoCase(u"cscript") == 0) KillProcessAndWait(process_id);
  }
}
