#pragma once
// The window of "Schedule the cube rebuild": the schedule (1114), the start time (1111), the
// login name (1015, read-only), "Open advanced properties" (1115) and "Tasks..." (1120).
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "designer/cube_build/TaskSchedulerDlg.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/time_picker.h"

class CTaskSchedulerDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CTaskSchedulerDlgWindow(wxWindow* parent, CTaskSchedulerDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  CTaskSchedulerDlg& m_logic;
  wxChoice* m_schedule;
  pelmaris::ui::TimePicker* m_time;
  wxCheckBox* m_advanced;
};
