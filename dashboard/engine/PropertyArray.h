#pragma once
// The base of the dashboard and of every report: an owned, ordered list of properties read and
// written by name, plus the render results of the object. Lookups compare names exactly and
// take the first match unless a method says otherwise.
#include <memory>

#include "dashboard/engine/MyProperty.h"
#include "platform/core/archive.h"
#include "platform/core/collections.h"
#include "platform/graphics/font.h"

class CPropertyArray {
 public:
  CPropertyArray() = default;
  virtual ~CPropertyArray() = default;
  CPropertyArray(const CPropertyArray&) = delete;
  CPropertyArray& operator=(const CPropertyArray&) = delete;

  // Rebuilds template-driven properties (subclasses), then applies and empties the pending
  // values (names that no property carried when they were loaded).
  virtual void RefreshProperties();
  // Count, then name/value pairs. Loading sends names no property has to the pending values.
  virtual void SerializeProperties(CArchive& ar, bool style_only);

  CMyProperty* FindProperty(const CString& name) const;
  CMyProperty* AddProperty(std::unique_ptr<CMyProperty> property);

  CString GetValue(unsigned id) const;
  CString GetValueByName(const CString& name) const;
  int GetInt(unsigned id) const;
  int GetIntByName(const CString& name) const;
  bool SetValue(unsigned id, const CString& value);
  bool SetValueByName(const CString& name, const CString& value);
  // Opaque ARGB; opaque white when there is no such property.
  unsigned GetColor(const CString& name) const;
  CString GetHtmlColor(const CString& name) const;
  bool GetBool(unsigned id) const;
  unsigned GetColorById(unsigned id) const;
  CString GetHtmlColorById(unsigned id) const;
  bool HasProperty(const CString& name) const;
  void ShowProperty(unsigned id);
  // Keep (and show) every property so named / so prefixed, ignoring case.
  void KeepProperty(const CString& name);
  void KeepPropertiesWithPrefix(const CString& prefix);
  // Deletes every property that is neither declared nor kept.
  void PruneProperties();
  // A drawing font from a font property; null when there is no such property.
  std::unique_ptr<pelmaris::graphics::Font> GetFont(unsigned id) const;

  CMapStringToString m_mapPendingValues;
  COwningArray<CMyProperty> m_arrProperties;
  CString m_strPagePath;
  CString m_strPortletHtml;
  CString m_strImageFileName;
  CString m_strImagePath;
};
