#pragma once
#include "platform/core/cstring.h"
#include "platform/core/dialog_logic.h"
#include "task/CCopyReportDlg.h"
#include "task/CRebuildCubeDlg.h"
#include "task/CTaskSchedulerDlg.h"

// Actions added as a user adds them: the action's dialog filled in as typed and answered with OK.
inline void AddRebuildAction(CTaskSchedulerDlg& editor, const CString& project) {
  pelmaris::core::GetHeadlessModalRunner().QueueAnswer(IDOK, [project](CDialogLogic& logic) { static_cast<CRebuildCubeDlg&>(logic).m_strPath = project; });
  editor.OnAddAction(CTaskSchedulerDlg::ID_ACTION_REBUILD);
}

inline void AddCopyAction(CTaskSchedulerDlg& editor, const CString& dashboard, const CString& destination) {
  pelmaris::core::GetHeadlessModalRunner().QueueAnswer(IDOK, [dashboard, destination](CDialogLogic& logic) {
    auto& copy = static_cast<CCopyReportDlg&>(logic);
    copy.m_strDashboard = dashboard;
    copy.m_strDestFile = destination;
  });
  editor.OnAddAction(CTaskSchedulerDlg::ID_ACTION_COPY);
}
