#pragma once
// A named value worked out before each render: a date, the output of a VBScript program, a
// registry value, or the project's name.
#include "platform/core/archive.h"
#include "platform/core/cstring.h"

enum VariableKind : int { kVariableScript = 0, kVariableDate = 1, kVariableRegistry = 2, kVariableProjectName = 3 };

class CVariable {
 public:
  // Name, kind, reference date, code, offset unit, offset, date format, registry path.
  void Serialize(CArchive& ar);
  // Kinds 0-2: empties the value and the error and works the value out; other kinds keep both.
  void Evaluate();

  CString m_strName;
  int m_nKind = kVariableScript;
  CString m_strReferenceDate;
  CString m_strCode;
  CString m_strDateFormat;
  CString m_strOffsetUnit;
  int m_nOffset = 0;
  CString m_strRegistryPath;
  CString m_strValue;
  // Why the last evaluation failed, naming the variable; empty when it did not. Never saved.
  CString m_strError;
};

// The value of a date variable at the current clock's "now".
CString EvaluateDateVariable(const CString& reference_date, const CString& offset_unit, int offset,
                             const CString& date_format);

