#include "designer/model/AppServices.h"

#include "platform/core/process.h"
#include "platform/core/registry.h"

namespace {

constexpr const char16_t* kExcelPrefix = u"Excel.Application.";
constexpr int kExcelPrefixLength = 18;

}  // namespace

int GetExcelVersion() {
  using namespace pelmaris::core;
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
