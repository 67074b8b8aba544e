#include "designer/model/ScriptDeclarations.h"

void CScriptDeclarations::Declare(CStringArray& lines, std::initializer_list<CString> names, const CString& indent) {
  CString fresh;
  for (const CString& name : names) {
    CString lower = name;
    lower.MakeLower();
    if (!m_setNames.insert(lower).second) continue;
    if (!fresh.IsEmpty()) fresh += u",";
    fresh += name;
  }
  if (!fresh.IsEmpty()) lines.Add(indent + u"Dim " + fresh);
}
