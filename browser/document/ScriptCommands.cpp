#include "browser/document/ScriptCommands.h"

#include "platform/core/program_folder.h"

namespace {

CString ScriptHost() { return pelmaris::core::GetSiblingProgramPath(u"wscript"); }

}  // namespace

std::vector<CString> ExportScriptArguments(const CString& script) { return {ScriptHost(), u"//B", script}; }

std::vector<CString> OpenCubeArguments(const CString& script, const CString& cube) {
  return {ScriptHost(), script, u"cube", cube};
}

std::vector<CString> RefreshWorkbookArguments(const CString& script, bool quick, const CString& workbook) {
  return {ScriptHost(), u"//B", script, quick ? u"quick2" : u"full", workbook};
}
