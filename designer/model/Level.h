#pragma once
#include <cstdint>
#include <memory>

#include "designer/model/LevelProperty.h"
#include "platform/core/collections.h"

class CArchive;
class CDimension;
class CQuery;

// A level of a dimension: its name value expression per query and its member properties.
class CLevel {
 public:
  CLevel() = default;
  CLevel(CDimension* dimension, const CString& name, const CString& level_type);
  virtual ~CLevel() = default;

  CString GetValueTypeName(bool schema_names) const;
  // "Numeric" 2, "Date" 1, any other name 3, ignoring case.
  void SetValueTypeName(const CString& name);
  CString GetExpression(const CQuery* query) const;
  void SetExpression(const CString& key, const CString& expression);
  bool HasProperty(const CString& name) const;
  // A name no property of this level has: forbidden and wide characters become "*", then
  // a counter is appended on collision.
  CString MakeUniquePropertyName(const CString& proposed) const;
  CString GetKeyValueTypeName(bool schema_names) const;
  CString GetEscapedName() const;
  int AddProperty(std::unique_ptr<CLevelProperty> property);

  virtual void SerializeVersioned(CArchive& ar, int version);

  CString m_strName;
  CString m_strReserved;  // always empty; kept for the file
  CDimension* m_pDimension = nullptr;
  CString m_strLevelType;
  CString m_strSortBy = u"Name Value";
  int32_t m_nHideBlankMembers = 0;
  COwningArray<CLevelProperty> m_arrProperties;
  int32_t m_nValueType = 3;
  CMapStringToString m_mapExpressions;
};

// Plain ("Numeric", "Date", "Text") or schema ("Double", "DateTime", "Text") name of a value type.
CString GetValueTypeNameOf(int32_t value_type, bool schema_names);
// 2 for "Numeric", 1 for "Date", 3 for any other name (the empty one too), ignoring case.
int32_t GetValueTypeFromName(const CString& name);
// The name with every character above U+00FF replaced by its decimal code.
CString EscapeWideCharacters(const CString& name);
