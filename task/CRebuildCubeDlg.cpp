/*
 * Lets the user browse for a cube project and makes the path whole on OK.
 */
#include "task/CRebuildCubeDlg.h"

#include "platform/core/whole_path.h"

#include "task/CTaskServices.h"

void CRebuildCubeDlg::OnBrowse() { BrowseInto(m_services, m_strPath, OpenChoice(kCubeProjectFilter)); }

bool CRebuildCubeDlg::OnOK() {
  m_strPath = pelmaris::core::WholePath(m_strPath);
  return true;
}
