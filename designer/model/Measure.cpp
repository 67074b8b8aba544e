#include "designer/model/Measure.h"

#include "designer/model/ExpressionRecords.h"
#include "designer/model/Level.h"
#include "designer/model/Query.h"
#include "platform/core/archive.h"

namespace {

CString CaptionOf(const CMeasure& measure, const CString& name) {
  if (measure.m_nKind == kMeasureStored && measure.m_nShowAggregate) return measure.m_strAggregate + u" of " + name;
  return name;
}

}  // namespace

CString CMeasure::GetCaption() const { return CaptionOf(*this, m_strName); }

CString CMeasure::GetCubeCaption() const { return CaptionOf(*this, m_strCubeName); }

CString CMeasure::GetEscapedCaption() const { return EscapeWideCharacters(m_strName); }

void CMeasure::SetValueTypeName(const CString& name) { m_nValueType = GetValueTypeFromName(name); }

CString CMeasure::GetValueTypeName(bool schema_names) const { return GetValueTypeNameOf(m_nValueType, schema_names); }

CString CMeasure::GetExpression(const CQuery* query) const {
  const CString* expression = nullptr;
  if (m_nKind == kMeasureCalculated) {
    expression = m_mapExpressions.Find(kCalculatedMemberKey);
  } else if (m_nKind == kMeasureStored && query) {
    expression = m_mapExpressions.Find(query->GetIdentifier());
  }
  return expression ? *expression : CString();
}

void CMeasure::SetExpression(const CString& key, const CString& expression) {
  if (m_nKind == kMeasureStored) {
    m_mapExpressions.SetAt(key, expression);
  } else if (m_nKind == kMeasureCalculated) {
    m_mapExpressions.SetAt(kCalculatedMemberKey, expression);
  }
}

void CMeasure::RemoveQueryExpression(const CQuery* query) { m_mapExpressions.RemoveKey(query->GetIdentifier()); }

void CMeasure::SerializeVersioned(CArchive& ar, int version) {
  if (ar.IsStoring()) {
    ar << m_strName << m_strFormat << m_nKind << m_nValueType << m_strAggregate;
    StoreExpressions(ar, m_mapExpressions);
    ar << m_nHidden << m_nShowAggregate;
    return;
  }
  ar >> m_strName >> m_strFormat >> m_nKind >> m_nValueType >> m_strAggregate;
  LoadExpressions(ar, [this](const CString& key, const CString& expression) { SetExpression(key, expression); });
  m_nHidden = 0;
  if (version >= 13) ar >> m_nHidden;
  m_nShowAggregate = 1;
  if (version >= 16) ar >> m_nShowAggregate;
}
