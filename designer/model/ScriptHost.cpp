#include "designer/model/ScriptHost.h"

#include "platform/core/program_folder.h"

namespace {

CString& OverridePath() {
  static CString path;
  return path;
}

}  // namespace

CString GetScriptHostPath() {
  if (!OverridePath().IsEmpty()) return OverridePath();
  return pelmaris::core::GetSiblingProgramPath(u"cscript");
}

void SetScriptHostPath(const CString& path) { OverridePath() = path; }
