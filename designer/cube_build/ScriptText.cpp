#include "designer/cube_build/ScriptText.h"

CString InBrackets(const CString& name) {
  CString doubled = name;
  doubled.Replace(u"]", u"]]");
  return u"[" + InLiteral(doubled) + u"]";
}

CString DataColumnName(const CString& name) {
  CString safe;
  for (int pos = 0; pos < name.GetLength(); ++pos) {
    if (name[pos] >= u' ' && name[pos] != u'"') {
      safe += name[pos];
      continue;
    }
    CString code;
    code.Format(u"%d", static_cast<int>(name[pos]));
    safe += code;
  }
  return safe;
}


CString InComment(const CString& text) {
  CString result = text;
  result.Replace(u'\r', u' ');
  result.Replace(u'\n', u' ');
  return result;
}
