/*
 * Holds the two ways a property comes to exist: declared under a string id's text, or made from a
 * template tag, undeclared and style-only. Dependencies added later are owned by the property.
 */
#include "dashboard/engine/MyProperty.h"

#include "dashboard/resources/DashboardStrings.h"

CMyProperty::CMyProperty(unsigned id, int type, const CString& default_value, bool style_only)
    : m_strName(LoadDashboardString(id)), m_nType(type), m_strValue(default_value), m_bDeclared(true),
      m_bStyleOnly(style_only) {}

CMyProperty::CMyProperty(const CString& name, int type, const CString& default_value)
    : m_strName(name), m_nType(type), m_strValue(default_value), m_bDeclared(false), m_bStyleOnly(true) {}

void CMyProperty::AddDependency(CMyProperty* target, const CString& values) {
  m_arrDependencies.Add(std::make_unique<CPropertyDependency>(target, values));
}
