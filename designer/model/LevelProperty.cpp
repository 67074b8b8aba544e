#include "designer/model/LevelProperty.h"

#include "designer/model/ExpressionRecords.h"
#include "designer/model/Level.h"
#include "platform/core/archive.h"

void CLevelProperty::CopyFrom(const CLevelProperty& other) {
  m_pLevel = other.m_pLevel;
  m_strName = other.m_strName;
  m_nValueType = other.m_nValueType;
  for (const auto& [key, expression] : other.m_mapExpressions) m_mapExpressions.SetAt(key, expression);
}

void CLevelProperty::SetValueTypeName(const CString& name) { m_nValueType = GetValueTypeFromName(name); }

CString CLevelProperty::GetValueTypeName(bool schema_names) const {
  return GetValueTypeNameOf(m_nValueType, schema_names);
}

CString CLevelProperty::GetExpression(const CString& key) const {
  const CString* expression = m_mapExpressions.Find(key);
  return expression ? *expression : CString();
}

void CLevelProperty::SetExpression(const CString& key, const CString& expression) {
  m_mapExpressions.SetAt(key, expression);
}

bool CLevelProperty::IsKeyOrParent() const {
  return m_strName.CompareNoCase(u"key") == 0 || m_strName.CompareNoCase(u"parent") == 0;
}

CString CLevelProperty::GetEscapedName() const { return EscapeWideCharacters(m_strName); }

void CLevelProperty::SerializeVersioned(CArchive& ar, int version) {
  (void)version;
  if (ar.IsStoring()) {
    ar << m_strName << m_nValueType;
    StoreExpressions(ar, m_mapExpressions);
    return;
  }
  ar >> m_strName >> m_nValueType;
  LoadExpressions(ar, [this](const CString& key, const CString& expression) { SetExpression(key, expression); });
}
