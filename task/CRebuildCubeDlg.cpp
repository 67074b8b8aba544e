#include "task/CRebuildCubeDlg.h"

#include "task/FileChoice.h"

void CRebuildCubeDlg::OnBrowse() { BrowseInto(m_strPath, OpenChoice(kCubeProjectFilter)); }
