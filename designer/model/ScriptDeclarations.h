#pragma once
// The names one scope of a generated script has declared: a name declared twice in one scope
// stops the script before it runs, so whatever writes a "Dim" line of that scope asks here.
#include <initializer_list>
#include <set>

#include "platform/core/collections.h"

class CScriptDeclarations {
 public:
  // Appends indent + "Dim " + the names not declared yet, joined by ",", and records them;
  // appends nothing when every name is declared already. Names ignore case, as the script's do.
  void Declare(CStringArray& lines, std::initializer_list<CString> names, const CString& indent = CString());

 private:
  std::set<CString> m_setNames;  // lower case
};
