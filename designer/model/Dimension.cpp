#include "designer/model/Dimension.h"

#include "designer/model/ProjectFileError.h"
#include "designer/model/Query.h"
#include "platform/core/archive.h"

CLevel* CDimension::FindLevel(const CString& name) const {
  for (const auto& level : m_arrLevels) {
    if (level->m_strName == name) return level.get();
  }
  return nullptr;
}

void CDimension::RemoveQueryExpressions(const CQuery* query) {
  const CString key = query->GetIdentifier();
  for (const auto& level : m_arrLevels) level->m_mapExpressions.RemoveKey(key);
}

int CDimension::AddLevel(std::unique_ptr<CLevel> level) {
  level->m_pDimension = this;
  return m_arrLevels.Add(std::move(level));
}

void CDimension::SerializeVersioned(CArchive& ar, int version) {
  if (ar.IsStoring()) {
    ar << m_strName << m_strAllLevelName << m_nType << static_cast<int32_t>(m_arrLevels.GetSize());
    for (const auto& level : m_arrLevels) level->SerializeVersioned(ar, version);
    ar << m_nMembersWithSameName;
    return;
  }
  ar >> m_strName >> m_strAllLevelName >> m_nType;
  if (m_nType == -1) m_nType = kDimensionTime;
  const int32_t count = ReadCount(ar);
  for (int32_t level_idx = 0; level_idx < count; ++level_idx) {
    auto level = std::make_unique<CLevel>();
    level->SerializeVersioned(ar, version);
    AddLevel(std::move(level));
  }
  m_nMembersWithSameName = 0;
  if (version >= 18) ar >> m_nMembersWithSameName;
}
