#include "task/CRebuildCubeDlg.h"

#include "task/CTaskServices.h"

void CRebuildCubeDlg::OnBrowse() { BrowseInto(m_services, m_strPath, OpenChoice(kCubeProjectFilter)); }
