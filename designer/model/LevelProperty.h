#pragma once
#include <cstdint>

#include "platform/core/collections.h"

class CArchive;
class CLevel;

// A member property of a level; "key" and "parent" (any case) are the member key and the
// parent member of a parent-child dimension.
class CLevelProperty {
 public:
  CLevelProperty() = default;
  CLevelProperty(CLevel* level, const CString& name) : m_strName(name), m_pLevel(level) {}
  virtual ~CLevelProperty() = default;

  // Copies level, name and type and merges the other's expressions into this map.
  void CopyFrom(const CLevelProperty& other);
  CString GetValueTypeName(bool schema_names) const;
  // "Numeric" 2, "Date" 1, any other name 3, ignoring case.
  void SetValueTypeName(const CString& name);
  CString GetExpression(const CString& key) const;
  void SetExpression(const CString& key, const CString& expression);
  bool IsKeyOrParent() const;
  CString GetEscapedName() const;

  virtual void SerializeVersioned(CArchive& ar, int version);

  CString m_strName;
  CLevel* m_pLevel = nullptr;
  int32_t m_nValueType = 3;
  CMapStringToString m_mapExpressions;
};
