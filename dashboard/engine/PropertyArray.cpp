/*
 * Stores named text values and converts them on reading. Lookups go through FindProperty, a linear
 * search by name, and the id versions first load the id's text. Loading an archive may meet names
 * that don't exist yet; these wait in m_mapPendingValues until RefreshProperties. Template-driven
 * properties are marked by the Keep methods, and PruneProperties then removes the unmarked ones.
 */
#include "dashboard/engine/PropertyArray.h"

#include <cstdint>

#include "dashboard/engine/PropertyValues.h"
#include "dashboard/resources/DashboardStrings.h"

// The map is emptied afterwards, so a value whose name still has no property is dropped.
void CPropertyArray::RefreshProperties() {
  for (const auto& [name, value] : m_mapPendingValues) SetValueByName(name, value);
  m_mapPendingValues.RemoveAll();
}

// Stores a count and then name and value pairs; the count must use the same filter as the writing
// loop, or loading would go out of step. When loading, style_only has no effect: whatever pairs
// the archive holds are applied, and properties it doesn't name keep their values.
void CPropertyArray::SerializeProperties(CArchive& ar, bool style_only) {
  if (ar.IsStoring()) {
    std::int32_t count = 0;
    for (const auto& property : m_arrProperties) count += !style_only || property->m_bStyleOnly ? 1 : 0;
    ar << count;
    for (const auto& property : m_arrProperties) {
      if (style_only && !property->m_bStyleOnly) continue;
      ar << property->m_strName << property->m_strValue;
    }
    return;
  }
  m_mapPendingValues.RemoveAll();
  std::int32_t count = 0;
  ar >> count;
  // Nothing is allocated by the count: a count larger than the file ends at its end.
  if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex);
  for (std::int32_t pair_idx = 0; pair_idx < count; ++pair_idx) {
    CString name;
    CString value;
    ar >> name >> value;
    if (!SetValueByName(name, value)) m_mapPendingValues.SetAt(name, value);
  }
}

// Compares with exact case, unlike KeepProperty. The pointer belongs to the array and is dead once
// PruneProperties removes the property.
CMyProperty* CPropertyArray::FindProperty(const CString& name) const {
  for (const auto& property : m_arrProperties) {
    if (property->m_strName == name) return property.get();
  }
  return nullptr;
}

CMyProperty* CPropertyArray::AddProperty(std::unique_ptr<CMyProperty> property) {
  return m_arrProperties[m_arrProperties.Add(std::move(property))];
}

CString CPropertyArray::GetValue(unsigned id) const { return GetValueByName(LoadDashboardString(id)); }

// A missing property and an empty value look the same to the caller; HasProperty tells them apart.
CString CPropertyArray::GetValueByName(const CString& name) const {
  const CMyProperty* property = FindProperty(name);
  return property != nullptr ? property->m_strValue : CString();
}

int CPropertyArray::GetInt(unsigned id) const { return GetIntByName(LoadDashboardString(id)); }

// Empty or non-numeric text gives 0.
int CPropertyArray::GetIntByName(const CString& name) const { return _wtoi(GetValueByName(name)); }

// Goes through SetPropertyValue, whereas SetValueByName writes the text unchanged.
bool CPropertyArray::SetValue(unsigned id, const CString& value) {
  CMyProperty* property = FindProperty(LoadDashboardString(id));
  if (property == nullptr) return false;
  SetPropertyValue(*property, value);
  return true;
}

bool CPropertyArray::SetValueByName(const CString& name, const CString& value) {
  CMyProperty* property = FindProperty(name);
  if (property == nullptr) return false;
  property->m_strValue = value;
  return true;
}

// A missing property gives opaque white. The value is parsed in 64 bits so that numbers above the
// int range keep their low 32 bits.
unsigned CPropertyArray::GetColor(const CString& name) const {
  const CMyProperty* property = FindProperty(name);
  if (property == nullptr) return 0xFFFFFFFFu;
  return ColorRefToArgb(static_cast<unsigned>(_wtoi64(property->m_strValue)));
}

CString CPropertyArray::GetHtmlColor(const CString& name) const { return HtmlColorFromArgb(GetColor(name)); }

// Only the exact text "1" is true; empty text or "true" is false.
bool CPropertyArray::GetBool(unsigned id) const { return GetValueByName(LoadDashboardString(id)) == u"1"; }

unsigned CPropertyArray::GetColorById(unsigned id) const { return GetColor(LoadDashboardString(id)); }

CString CPropertyArray::GetHtmlColorById(unsigned id) const { return GetHtmlColor(LoadDashboardString(id)); }

bool CPropertyArray::HasProperty(const CString& name) const { return FindProperty(name) != nullptr; }

void CPropertyArray::ShowProperty(unsigned id) {
  if (CMyProperty* property = FindProperty(LoadDashboardString(id))) property->m_bVisible = true;
}

// Marks every property that matches without regard to case, and also makes it visible.
void CPropertyArray::KeepProperty(const CString& name) {
  for (const auto& property : m_arrProperties) {
    if (property->m_strName.CompareNoCase(name) != 0) continue;
    property->m_bKeep = true;
    property->m_bVisible = true;
  }
}

void CPropertyArray::KeepPropertiesWithPrefix(const CString& prefix) {
  for (const auto& property : m_arrProperties) {
    if (property->m_strName.Left(prefix.GetLength()).CompareNoCase(prefix) != 0) continue;
    property->m_bKeep = true;
    property->m_bVisible = true;
  }
}

// Runs backwards, so a removal doesn't shift the entries still to be visited. Declared properties
// stay even without a mark.
void CPropertyArray::PruneProperties() {
  for (int property_idx = m_arrProperties.GetSize() - 1; property_idx >= 0; --property_idx) {
    const CMyProperty* property = m_arrProperties[property_idx];
    if (!property->m_bDeclared && !property->m_bKeep) m_arrProperties.RemoveAt(property_idx);
  }
}

// Null when the property is missing; otherwise the caller owns a new font on each call.
std::unique_ptr<pelmaris::graphics::Font> CPropertyArray::GetFont(unsigned id) const {
  const CMyProperty* property = FindProperty(LoadDashboardString(id));
  if (property == nullptr) return nullptr;
  CString face;
  int points = 0;
  int style = 0;
  ParseFontValue(*property, face, points, style);
  return std::make_unique<pelmaris::graphics::Font>(face, static_cast<float>(points), style);
}
