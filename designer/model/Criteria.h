#pragma once
#include <cstdint>

#include "platform/core/cstring.h"

class CArchive;
class CField;
class CIdentityMap;

// True when a numeric filter accepts the value: trimmed, "." or "," as the decimal mark.
bool IsFilterNumber(const CString& value);

// One filter condition: a field, the operator's words, a value text and an OR-group number.
class CCriteria {
 public:
  CCriteria() = default;

  // The SQL condition with "{table}.{field}" references; empty for a field of no known type
  // class or a date range that is not seventeen characters. Throws when a numeric value is
  // not a number (it would otherwise become SQL).
  CString GetSqlCondition() const;
  // The line the filter list shows.
  CString GetDescription() const;
  CString GetFieldReference() const;

  void SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities);

  CField* m_pField = nullptr;
  CString m_strOperator;
  CString m_strValue;
  int32_t m_nGroup = 0;
};
