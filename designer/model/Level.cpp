#include "designer/model/Level.h"

#include "designer/model/ExpressionRecords.h"
#include "designer/model/ExpressionSyntax.h"
#include "designer/model/ProjectFileError.h"
#include "designer/model/Query.h"
#include "platform/core/archive.h"

CString GetValueTypeNameOf(int32_t value_type, bool schema_names) {
  if (value_type == 2) return schema_names ? u"Double" : u"Numeric";
  if (value_type == 1) return schema_names ? u"DateTime" : u"Date";
  return u"Text";
}

int32_t GetValueTypeFromName(const CString& name) {
  if (name.CompareNoCase(u"Numeric") == 0) return 2;
  if (name.CompareNoCase(u"Date") == 0) return 1;
  return 3;
}

CString EscapeWideCharacters(const CString& name) {
  CString escaped = name;
  for (;;) {
    int pos = 0;
    while (pos < escaped.GetLength() && escaped[pos] <= 0xFF) ++pos;
    if (pos == escaped.GetLength()) return escaped;
    const char16_t wide[] = {escaped[pos], u'\0'};
    CString code;
    code.Format(u"%d", static_cast<int>(escaped[pos]));
    escaped.Replace(wide, code);
  }
}

CLevel::CLevel(CDimension* dimension, const CString& name, const CString& level_type)
    : m_strName(name), m_pDimension(dimension), m_strLevelType(level_type) {}

void CLevel::SetValueTypeName(const CString& name) { m_nValueType = GetValueTypeFromName(name); }

CString CLevel::GetValueTypeName(bool schema_names) const { return GetValueTypeNameOf(m_nValueType, schema_names); }

CString CLevel::GetExpression(const CQuery* query) const {
  if (!query) return {};
  const CString* expression = m_mapExpressions.Find(query->GetIdentifier());
  return expression ? *expression : CString();
}

void CLevel::SetExpression(const CString& key, const CString& expression) { m_mapExpressions.SetAt(key, expression); }

bool CLevel::HasProperty(const CString& name) const {
  for (const auto& property : m_arrProperties) {
    if (property->m_strName.CompareNoCase(name) == 0) return true;
  }
  return false;
}

CString CLevel::MakeUniquePropertyName(const CString& proposed) const {
  const CString forbidden = GetForbiddenNameCharacters();
  CString cleaned = proposed;
  for (int pos = 0; pos < cleaned.GetLength(); ++pos) {
    if (cleaned[pos] >= 0x100 || forbidden.Find(cleaned[pos]) >= 0) cleaned.SetAt(pos, u'*');
  }
  CString candidate = cleaned;
  int counter = 0;
  while (HasProperty(candidate)) candidate.Format(u"%s%d", cleaned, ++counter);
  return candidate;
}

CString CLevel::GetKeyValueTypeName(bool schema_names) const {
  for (const auto& property : m_arrProperties) {
    if (property->m_strName.CompareNoCase(u"key") == 0) return property->GetValueTypeName(schema_names);
  }
  return u"Text";
}

CString CLevel::GetEscapedName() const { return EscapeWideCharacters(m_strName); }

int CLevel::AddProperty(std::unique_ptr<CLevelProperty> property) {
  property->m_pLevel = this;
  return m_arrProperties.Add(std::move(property));
}

void CLevel::SerializeVersioned(CArchive& ar, int version) {
  if (ar.IsStoring()) {
    ar << m_strName << m_strReserved << m_nValueType << m_strLevelType << m_strSortBy;
    StoreExpressions(ar, m_mapExpressions);
    ar << static_cast<int32_t>(m_arrProperties.GetSize());
    for (const auto& property : m_arrProperties) property->SerializeVersioned(ar, version);
    ar << m_nHideBlankMembers;
    return;
  }
  ar >> m_strName >> m_strReserved >> m_nValueType >> m_strLevelType >> m_strSortBy;
  LoadExpressions(ar, [this](const CString& key, const CString& expression) { SetExpression(key, expression); });
  const int32_t property_count = ReadCount(ar);
  for (int32_t property_idx = 0; property_idx < property_count; ++property_idx) {
    auto property = std::make_unique<CLevelProperty>();
    property->SerializeVersioned(ar, version);
    AddProperty(std::move(property));
  }
  m_nHideBlankMembers = 0;
  if (version >= 15) ar >> m_nHideBlankMembers;
}
