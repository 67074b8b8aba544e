#include "task/CRebuildCubeDlg.h"

#include "task/CTaskServices.h"

void CRebuildCubeDlg::OnBrowse() { BrowseInto(m_services, m_strPath, OpenChoice(kCubeProjectFilter)); }

bool CRebuildCubeDlg::OnOK() {
  m_strPath = WholeTypedPath(m_strPath);
  return true;
}
