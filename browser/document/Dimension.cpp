/*
 * Builds the bracketed name of a dimension and looks up its levels. Time with the all member All
 * gives [Time].[All], without one [Time]. The levels returned still belong to m_Levels.
 */
#include "browser/document/Dimension.h"

#include "platform/olap/mdx/bracket_name.h"

using pelmaris::olap::mdx::BracketName;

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
