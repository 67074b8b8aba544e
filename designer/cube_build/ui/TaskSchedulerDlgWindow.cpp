#include "designer/cube_build/ui/TaskSchedulerDlgWindow.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

CTaskSchedulerDlgWindow::CTaskSchedulerDlgWindow(wxWindow* parent, CTaskSchedulerDlg& logic)
    : DialogWindow(parent, logic, "Schedule the cube rebuild"), m_logic(logic) {
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->Add(new wxStaticText(this, wxID_ANY, "Rebuild the cube :"), 0, wxALIGN_CENTER_VERTICAL);
  m_schedule = new wxChoice(this, CTaskSchedulerDlg::IDC_SCHEDULE);
  for (const char16_t* text : CTaskSchedulerDlg::kSchedules) m_schedule->Append(pelmaris::ui::ToWx(text));
  grid->Add(m_schedule, 0, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Start Time :"), 0, wxALIGN_CENTER_VERTICAL);
  m_time = new pelmaris::ui::TimePicker(this, CTaskSchedulerDlg::IDC_START_TIME);
  grid->Add(m_time, 0);
  grid->Add(new wxStaticText(this, wxID_ANY, "User name:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(this, CTaskSchedulerDlg::IDC_USER, pelmaris::ui::ToWx(logic.m_strUser), wxDefaultPosition,
                           wxSize(220, -1), wxTE_READONLY),
            0, wxEXPAND);
  m_advanced = new wxCheckBox(this, CTaskSchedulerDlg::IDC_ADVANCED, "Open advanced properties for this task\nwhen I click OK");
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxALL | wxEXPAND, 10);
  top->Add(m_advanced, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, CTaskSchedulerDlg::IDC_TASKS, "Tasks..."), 0, wxALL, 4);
  buttons->Add(MakeButtons(true, true), 1, wxEXPAND);
  top->Add(buttons, 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnTasks(); }); }, CTaskSchedulerDlg::IDC_TASKS);
}

void CTaskSchedulerDlgWindow::TransferIn() {
  m_schedule->SetSelection(m_logic.m_nSchedule);
  m_time->SetTime(m_logic.m_time.wHour, m_logic.m_time.wMinute);
  m_advanced->SetValue(m_logic.m_bAdvanced);
}

void CTaskSchedulerDlgWindow::TransferOut() {
  m_logic.m_nSchedule = m_schedule->GetSelection() < 0 ? 0 : m_schedule->GetSelection();
  m_logic.m_time.wHour = static_cast<uint16_t>(m_time->GetHour());
  m_logic.m_time.wMinute = static_cast<uint16_t>(m_time->GetMinute());
  m_logic.m_bAdvanced = m_advanced->GetValue();
}
