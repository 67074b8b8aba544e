#include "designer/cube_build/ScriptText.h"

#include <set>

#include "designer/model/TransformationGroupBase.h"

namespace {

CString Lower(CString text) {
  text.MakeLower();
  return text;
}

bool StartsWithWord(const CString& trimmed_lower, const char16_t* word) {
  const CString prefix(word);
  if (trimmed_lower.Left(prefix.GetLength()) != prefix) return false;
  return trimmed_lower.GetLength() == prefix.GetLength() || trimmed_lower[prefix.GetLength()] == u' ';
}

bool OpensProcedure(const CString& lower) {
  for (const char16_t* word : {u"sub", u"function", u"class", u"private sub", u"public sub", u"private function",
                               u"public function"}) {
    if (StartsWithWord(lower, word)) return true;
  }
  return false;
}

bool ClosesProcedure(const CString& lower) {
  return StartsWithWord(lower, u"end sub") || StartsWithWord(lower, u"end function") ||
         StartsWithWord(lower, u"end class");
}

}  // namespace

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


void RemoveRepeatedDeclarations(CStringArray& lines) {
  std::set<CString> declared;  // lower case: names ignore case
  bool in_procedure = false;
  CStringArray kept;
  for (const CString& line : lines) {
    CString trimmed = line;
    trimmed.Trim();
    const CString lower = Lower(trimmed);
    if (in_procedure) {
      in_procedure = !ClosesProcedure(lower);
    } else if (OpensProcedure(lower)) {
      in_procedure = true;
    } else if (StartsWithWord(lower, u"dim")) {
      const CString names = trimmed.Mid(3);
      CString fresh;
      bool repeated = false;
      int start = 0;
      while (start <= names.GetLength()) {
        int comma = names.Find(u',', start);
        if (comma < 0) comma = names.GetLength();
        CString name = names.Mid(start, comma - start);
        name.Trim();
        start = comma + 1;
        if (name.IsEmpty()) continue;
        if (!declared.insert(Lower(name)).second) {
          repeated = true;
          continue;
        }
        if (!fresh.IsEmpty()) fresh += u",";
        fresh += name;
      }
      if (fresh.IsEmpty()) continue;
      if (repeated) {
        kept.Add(line.Left(line.Find(trimmed)) + u"Dim " + fresh);
        continue;
      }
    }
    kept.Add(line);
  }
  lines = kept;
}
