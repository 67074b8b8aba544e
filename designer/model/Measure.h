#pragma once
#include <cstdint>

#include "platform/core/collections.h"

class CArchive;
class CQuery;
class CTarnwickDoc;

inline constexpr int32_t kMeasureStored = 1;
inline constexpr int32_t kMeasureCalculated = 2;
// The one key under which a calculated member keeps its formula.
inline constexpr const char16_t* kCalculatedMemberKey = u"******";

// A stored measure (an aggregate of an expression per query) or a calculated member.
class CMeasure {
 public:
  CMeasure(int32_t kind, CTarnwickDoc* doc) : m_pDoc(doc), m_nKind(kind) {}
  CMeasure(int32_t kind, CTarnwickDoc* doc, const CString& name)
      : m_strName(name), m_pDoc(doc), m_nKind(kind) {}
  virtual ~CMeasure() = default;

  CString GetCaption() const;
  CString GetCubeCaption() const;
  CString GetEscapedCaption() const;
  CString GetValueTypeName(bool schema_names) const;
  // "Numeric" 2, "Date" 1, any other name 3, ignoring case.
  void SetValueTypeName(const CString& name);
  CString GetExpression(const CQuery* query) const;
  void SetExpression(const CString& key, const CString& expression);
  void RemoveQueryExpression(const CQuery* query);

  virtual void SerializeVersioned(CArchive& ar, int version);

  int32_t m_nHidden = 0;
  CString m_strName;
  CString m_strCubeName;
  CString m_strFormat;
  CMapStringToString m_mapExpressions;
  CTarnwickDoc* m_pDoc = nullptr;
  int32_t m_nKind = kMeasureStored;
  CString m_strAggregate;
  int32_t m_nValueType = 3;
  int32_t m_nShowAggregate = 1;
};
