/*
 * Stores and loads one filter as its member text and two flag bytes; a flag byte other than 0 is
 * loaded as 1.
 */
#include "browser/document/Filter.h"

namespace {

std::uint8_t ReadFlag(CArchive& archive) {
  std::uint8_t flag = 0;
  archive >> flag;
  return flag != 0 ? 1 : 0;
}

}  // namespace

void CFilter::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << m_strMember << static_cast<std::uint8_t>(m_bHasPrevious ? 1 : 0)
            << static_cast<std::uint8_t>(m_bHasNext ? 1 : 0);
    return;
  }
  archive >> m_strMember;
  m_bHasPrevious = ReadFlag(archive);
  m_bHasNext = ReadFlag(archive);
}
