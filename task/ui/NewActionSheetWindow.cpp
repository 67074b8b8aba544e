// The New Action wizard's window (three pages; the schedule page is skipped for an existing
// task).
#include <array>
#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "platform/ui/dialog_window.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"
#include "task/CNewActionSheet.h"
#include "task/ui/TaskWindowRegistry.h"
#include "platform/ui/time_picker.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

class SheetPage : public wxWizardPage {
 public:
  SheetPage(wxWizard* wizard, UINT page_id, std::function<UINT(bool forward)> neighbour)
      : wxWizardPage(wizard), page_id_(page_id), neighbour_(std::move(neighbour)) {}

  void SetPages(std::map<UINT, SheetPage*>* pages) { pages_ = pages; }
  UINT GetPageId() const { return page_id_; }
  wxWizardPage* GetPrev() const override { return Find(neighbour_(false)); }
  wxWizardPage* GetNext() const override { return Find(neighbour_(true)); }

 private:
  wxWizardPage* Find(UINT page_id) const {
    const auto found = pages_->find(page_id);
    return found == pages_->end() ? nullptr : found->second;
  }

  UINT page_id_;
  std::function<UINT(bool)> neighbour_;
  std::map<UINT, SheetPage*>* pages_ = nullptr;
};

class CNewActionSheetWindow : public wxWizard {
 public:
  explicit CNewActionSheetWindow(CNewActionSheet& logic)
      : wxWizard(pelmaris::ui::DialogParent(), wxID_ANY, ToWx(logic.m_strCaption)), logic_(logic) {
    BuildTaskPage();
    BuildWhenPage();
    BuildFinishPage();
    for (auto& [id, page] : pages_) page->SetPages(&pages_);
    for (auto& [id, page] : pages_) GetPageAreaSizer()->Add(page);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, [this](wxWizardEvent& event) { OnChanging(event); });
    Bind(wxEVT_WIZARD_PAGE_CHANGED, [this](wxWizardEvent& event) { OnChanged(event); });
    TransferIn();
    ApplyStates();
  }

  int Run() { return RunWizard(pages_[CTaskPage::IDD]) ? IDOK : IDCANCEL; }

 private:
  CTaskPage& TaskPage() { return logic_.m_taskPage; }
  CWhenPage& WhenPage() { return logic_.m_whenPage; }

  SheetPage* AddPage(UINT page_id, std::function<UINT(bool)> neighbour) {
    auto* page = new SheetPage(this, page_id, std::move(neighbour));
    pages_[page_id] = page;
    return page;
  }

  void BuildTaskPage() {
    SheetPage* page = AddPage(CTaskPage::IDD, [this](bool forward) -> UINT {
      if (!forward) return 0;
      return existing_->GetValue() ? UINT{CFinishPage::IDD} : UINT{CWhenPage::IDD};
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    create_ = new wxRadioButton(page, CTaskPage::IDC_NEW, "I'd like to create a new scheduled task for this action.",
                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    sizer->Add(create_, 0, wxALL, 4);
    auto* name_row = new wxBoxSizer(wxHORIZONTAL);
    name_row->Add(new wxStaticText(page, CTaskPage::IDC_NAME_LABEL, "Task name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    name_ = new wxTextCtrl(page, CTaskPage::IDC_NAME, wxString(), wxDefaultPosition, wxSize(260, -1));
    name_row->Add(name_, 1);
    sizer->Add(name_row, 0, wxLEFT | wxBOTTOM | wxEXPAND, 24);
    existing_ = new wxRadioButton(page, CTaskPage::IDC_EXISTING, "I'd like to add this action to an existing task:");
    sizer->Add(existing_, 0, wxALL, 4);
    auto* task_row = new wxBoxSizer(wxHORIZONTAL);
    task_row->Add(new wxStaticText(page, CTaskPage::IDC_TASK_LABEL, "Select task:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    tasks_ = new wxChoice(page, CTaskPage::IDC_TASKS, wxDefaultPosition, wxSize(260, -1));
    for (const CString& name : TaskPage().m_taskNames) tasks_->Append(ToWx(name));
    task_row->Add(tasks_, 1);
    sizer->Add(task_row, 0, wxLEFT | wxEXPAND, 24);
    page->SetSizerAndFit(sizer);
    auto clicked = [this](wxCommandEvent&) {
      TransferOut();
      logic_.UpdateControls();
      ApplyStates();
    };
    create_->Bind(wxEVT_RADIOBUTTON, clicked);
    existing_->Bind(wxEVT_RADIOBUTTON, clicked);
  }

  void BuildWhenPage() {
    SheetPage* page = AddPage(CWhenPage::IDD, [](bool forward) { return forward ? UINT{CFinishPage::IDD} : UINT{CTaskPage::IDD}; });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* time_row = new wxBoxSizer(wxHORIZONTAL);
    time_row->Add(new wxStaticText(page, wxID_ANY, "Start the task at:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    time_ = new pelmaris::ui::TimePicker(page, CWhenPage::IDC_TIME);
    time_row->Add(time_, 0);
    sizer->Add(time_row, 0, wxALL, 4);
    sizer->Add(new wxStaticText(page, wxID_ANY, "Run the task on these Days of Week:"), 0, wxALL, 4);
    auto* week = new wxGridSizer(4, 2, 4);
    static constexpr const char* kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (std::size_t day_idx = 0; day_idx < 7; ++day_idx) {
      week_days_[day_idx] = new wxCheckBox(page, CWhenPage::kWeekDayIds[day_idx], kNames[day_idx]);
      week->Add(week_days_[day_idx]);
    }
    sizer->Add(week, 0, wxLEFT, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(page, CWhenPage::IDC_CHECK_ALL, "Check All"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(page, CWhenPage::IDC_UNCHECK_ALL, "Uncheck All"), 0);
    sizer->Add(buttons, 0, wxALL, 4);
    sizer->Add(new wxStaticText(page, wxID_ANY, "Or run the task on these Days of Month:"), 0, wxALL, 4);
    auto* month = new wxGridSizer(8, 2, 2);
    for (int day = 1; day <= 31; ++day) {
      month_days_[static_cast<std::size_t>(day - 1)] =
          new wxCheckBox(page, CWhenPage::IDC_DAY1 + day - 1, wxString::Format("%d", day));
      month->Add(month_days_[static_cast<std::size_t>(day - 1)]);
    }
    sizer->Add(month, 0, wxLEFT, 12);
    page->SetSizerAndFit(sizer);
    auto check_all = [this](bool checked) {
      TransferOut();
      WhenPage().SetAllWeekDays(checked);
      TransferIn();
    };
    page->Bind(wxEVT_BUTTON, [check_all](wxCommandEvent&) { check_all(true); }, CWhenPage::IDC_CHECK_ALL);
    page->Bind(wxEVT_BUTTON, [check_all](wxCommandEvent&) { check_all(false); }, CWhenPage::IDC_UNCHECK_ALL);
  }

  void BuildFinishPage() {
    SheetPage* page = AddPage(CFinishPage::IDD, [this](bool forward) -> UINT {
      if (forward) return 0;
      return logic_.OnWizardBack(CFinishPage::IDD);
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    finish_text_ = new wxStaticText(page, CFinishPage::IDC_TEXT, ToWx(logic_.m_finishPage.m_strText));
    sizer->Add(finish_text_, 0, wxALL, 8);
    page->SetSizerAndFit(sizer);
  }

  void TransferIn() {
    create_->SetValue(TaskPage().m_nChoice == 0);
    existing_->SetValue(TaskPage().m_nChoice == 1);
    name_->ChangeValue(ToWx(TaskPage().m_strNewName));
    tasks_->SetStringSelection(ToWx(TaskPage().m_strSelectedTask));
    time_->SetTime(WhenPage().m_time.wHour, WhenPage().m_time.wMinute);
    for (std::size_t day_idx = 0; day_idx < 7; ++day_idx) week_days_[day_idx]->SetValue(WhenPage().m_bDays[day_idx]);
    for (std::size_t day_idx = 0; day_idx < 31; ++day_idx) {
      if (WhenPage().m_dayMask & (1u << day_idx)) month_days_[day_idx]->SetValue(true);
    }
    finish_text_->SetLabel(ToWx(logic_.m_finishPage.m_strText));
  }

  void TransferOut() {
    TaskPage().m_nChoice = existing_->GetValue() ? 1 : 0;
    TaskPage().m_strNewName = ToCString(name_->GetValue());
    TaskPage().m_strSelectedTask = ToCString(tasks_->GetStringSelection());
    WhenPage().m_time.wHour = static_cast<uint16_t>(time_->GetHour());
    WhenPage().m_time.wMinute = static_cast<uint16_t>(time_->GetMinute());
    for (std::size_t day_idx = 0; day_idx < 7; ++day_idx) WhenPage().m_bDays[day_idx] = week_days_[day_idx]->GetValue();
    WhenPage().m_dayMask = 0;
    for (std::size_t day_idx = 0; day_idx < 31; ++day_idx) {
      if (month_days_[day_idx]->GetValue()) WhenPage().m_dayMask |= 1u << day_idx;
    }
  }

  void ApplyStates() {
    for (int id : {CTaskPage::IDC_EXISTING, CTaskPage::IDC_TASKS, CTaskPage::IDC_TASK_LABEL, CTaskPage::IDC_NAME,
                   CTaskPage::IDC_NAME_LABEL}) {
      if (wxWindow* control = FindWindow(id)) control->Enable(logic_.IsControlEnabled(id));
    }
    if (logic_.IsCancelDisabled()) {
      if (wxWindow* cancel = FindWindow(wxID_CANCEL)) cancel->Disable();
    }
  }

  void OnChanging(wxWizardEvent& event) {
    TransferOut();
    if (!event.GetDirection()) return;
    const auto* page = static_cast<SheetPage*>(event.GetPage());
    UINT next = 0;
    pelmaris::ui::RunGuarded([&] { next = logic_.OnWizardNext(page->GetPageId()); });
    if (page->GetPageId() != CFinishPage::IDD && next == 0) event.Veto();
  }

  void OnChanged(wxWizardEvent& event) {
    const auto* page = static_cast<SheetPage*>(event.GetPage());
    logic_.OnSetActive(page->GetPageId(), "Finish");
    TransferIn();
    ApplyStates();
  }

  CNewActionSheet& logic_;
  std::map<UINT, SheetPage*> pages_;
  wxRadioButton* create_ = nullptr;
  wxRadioButton* existing_ = nullptr;
  wxTextCtrl* name_ = nullptr;
  wxChoice* tasks_ = nullptr;
  pelmaris::ui::TimePicker* time_ = nullptr;
  std::array<wxCheckBox*, 7> week_days_{};
  std::array<wxCheckBox*, 31> month_days_{};
  wxStaticText* finish_text_ = nullptr;
};

}  // namespace

void RegisterWizardWindow() {
  pelmaris::core::RegisterModalRunner<CNewActionSheet>([](CNewActionSheet& logic) {
    logic.OnInitDialog();
    CNewActionSheetWindow window(logic);
    return window.Run();
  });
}
