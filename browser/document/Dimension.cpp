#include "browser/document/Dimension.h"

CString BracketName(const CString& name) {
  CString escaped = name;
  escaped.Replace(u"]", u"]]");
  return u"[" + escaped + u"]";
}

CString CDimension::GetUniqueName() const {
  CString unique_name = BracketName(m_strName);
  if (!m_strAllMember.IsEmpty()) unique_name += u"." + BracketName(m_strAllMember);
  return unique_name;
}

CLevel* CDimension::GetLevel(int index) const {
  if (index < 0 || index >= m_Levels.GetSize()) return nullptr;
  return m_Levels.GetAt(index);
}

CLevel* CDimension::FindLevel(const CString& name) const {
  for (const auto& level : m_Levels) {
    if (level->m_strName == name) return level.get();
  }
  return nullptr;
}
