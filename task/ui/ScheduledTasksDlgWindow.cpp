// The scheduled-tasks window and the properties of a work item that is not a task of the
// program.
#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/dialog_window.h"
#include "platform/ui/list_cell_width.h"
#include "platform/ui/wrapping_text_view.h"
#include "platform/ui/wx_text.h"
#include "task/CScheduledTasksDlg.h"
#include "task/CWorkItemPropertiesDlg.h"
#include "task/ui/NoticeLine.h"
#include "task/ui/TaskFormWindow.h"
#include "task/ui/TaskWindowRegistry.h"

using pelmaris::ui::ToWx;

namespace {

using Dlg = CScheduledTasksDlg;
using Row = CScheduledTasksDlg::Row;

struct Column {
  const char* title;
  int width;
  CString Row::*text;
};
// Widths are the least a column has; a longer text widens its column (never narrows one the
// user widened).
constexpr Column kColumns[] = {
    {"Name", 200, &Row::name},          {"Status", 70, &Row::status},
    {"Schedule", 240, &Row::schedule},  {"Next Run Time", 180, &Row::next_run},  // "12/20/2026 10:05:00 PM" whole
    {"Last Run Time", 180, &Row::last_run}, {"Last Result", 200, &Row::last_result},
};
constexpr int kListFrame = 4;

class CScheduledTasksDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  explicit CScheduledTasksDlgWindow(Dlg& logic)
      : DialogWindow(pelmaris::ui::DialogParent(), logic, "Scheduled Tasks"), logic_(logic) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    notice_ = new NoticeLine(this);
    top->Add(notice_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    list_ = new wxListCtrl(this, Dlg::IDC_LIST, wxDefaultPosition, wxSize(1090, 280), wxLC_REPORT | wxLC_SINGLE_SEL);
    for (std::size_t column = 0; column < std::size(kColumns); ++column) {
      list_->InsertColumn(static_cast<long>(column), kColumns[column].title, wxLIST_FORMAT_LEFT, kColumns[column].width);
    }
    top->Add(list_, 1, wxALL | wxEXPAND, 10);
    // A run without a log of its own tells here what it wrote, and so why it failed; long lines
    // wrap, so that the end of a message is in sight.
    output_label_ = new wxStaticText(this, wxID_ANY, "Output of its last run:");
    top->Add(output_label_, 0, wxLEFT | wxRIGHT, 10);
    output_ = pelmaris::ui::MakeWrappingTextView(this, Dlg::IDC_OUTPUT, wxSize(-1, 110));
    top->Add(output_, 0, wxALL | wxEXPAND, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    AddCommandButton(buttons, Dlg::IDC_RUN, "Run", [this] { logic_.OnRun(); }, wxRIGHT, 6);
    enable_ = AddCommandButton(buttons, Dlg::IDC_ENABLE, "Disable", [this] { logic_.OnToggleEnabled(); }, wxRIGHT, 6);
    AddCommandButton(buttons, Dlg::IDC_DELETE, "Delete", [this] { logic_.OnDelete(); }, wxRIGHT, 6);
    AddCommandButton(buttons, Dlg::IDC_PROPERTIES, "Properties", [this] { logic_.OnProperties(); }, wxRIGHT, 6);
    top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    auto changed = [this](wxListEvent& event) {
      if (!filling_) {
        logic_.m_nSel = static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
        logic_.UpdateControls();
        ShowEnableText();
        ShowOutput();
      }
      event.Skip();
    };
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, changed);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, changed);
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { CallLogic([this] { logic_.OnProperties(); }); });
    logic_.m_bringToFront = [this] {
      if (IsIconized()) Iconize(false);
      Raise();
    };
  }
  ~CScheduledTasksDlgWindow() override { logic_.m_bringToFront = nullptr; }

 protected:
  // Cells change in place, so a refresh every second neither flickers nor loses the selection.
  void RefreshFromLogic() override {
    filling_ = true;
    const long count = static_cast<long>(logic_.m_rows.size());
    while (list_->GetItemCount() > count) list_->DeleteItem(list_->GetItemCount() - 1);
    while (list_->GetItemCount() < count) list_->InsertItem(list_->GetItemCount(), wxString());
    for (long row = 0; row < count; ++row) {
      for (std::size_t column = 0; column < std::size(kColumns); ++column) {
        const wxString text = ToWx(logic_.m_rows[static_cast<std::size_t>(row)].*kColumns[column].text);
        if (list_->GetItemText(row, static_cast<int>(column)) != text) list_->SetItem(row, static_cast<int>(column), text);
      }
      const long state = row == logic_.m_nSel ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0;
      if (list_->GetItemState(row, wxLIST_STATE_SELECTED) != (state & wxLIST_STATE_SELECTED)) {
        list_->SetItemState(row, state, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      }
    }
    FitColumns();
    if (!widened_) WidenToColumns();
    ShowEnableText();
    notice_->ShowNotice(logic_.m_strNotice);
    ShowOutput();
    filling_ = false;
  }

 private:
  // The window is refreshed several times a second; a control given what it shows already would
  // lay itself out and paint again each time, so only a change reaches it.
  void ShowOutput() {
    const CString text = logic_.GetSelectedOutput();
    output_label_->Enable(!text.IsEmpty());
    if (text == shown_output_) return;
    shown_output_ = text;
    pelmaris::ui::ShowWrappingText(*output_, text);
  }

  void ShowEnableText() {
    const wxString label = ToWx(logic_.GetEnableText());
    if (enable_->GetLabel() != label) enable_->SetLabel(label);
  }

  void FitColumns() {
    for (std::size_t column = 0; column < std::size(kColumns); ++column) {
      int width = kColumns[column].width;
      for (const Row& row : logic_.m_rows) {
        width = std::max(width, pelmaris::ui::ListCellWidth(*list_, ToWx(row.*kColumns[column].text)));
      }
      if (list_->GetColumnWidth(static_cast<int>(column)) < width) list_->SetColumnWidth(static_cast<int>(column), width);
    }
  }

  // Once, at the first rows: a long name must not push the last columns out of the window.
  void WidenToColumns() {
    widened_ = true;
    int columns = 0;
    for (int column = 0; column < list_->GetColumnCount(); ++column) columns += list_->GetColumnWidth(column);
    if (columns <= list_->GetClientSize().x) return;
    // Room for the list's frame and for the scroll bar that many rows bring.
    const int wanted = columns + kListFrame + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list_);
    const int screen = wxDisplay(static_cast<unsigned>(std::max(wxDisplay::GetFromWindow(this), 0))).GetClientArea().width;
    const int room = screen - (GetSize().x - list_->GetSize().x);
    list_->SetMinSize(wxSize(std::min(wanted, room), list_->GetMinSize().y));
    Fit();
  }

  Dlg& logic_;
  NoticeLine* notice_;
  wxListCtrl* list_;
  wxStaticText* output_label_;
  wxStyledTextCtrl* output_;
  wxButton* enable_;
  CString shown_output_;
  bool filling_ = false;
  bool widened_ = false;
};

class CWorkItemPropertiesDlgWindow : public TaskFormWindow {
 public:
  explicit CWorkItemPropertiesDlgWindow(CWorkItemPropertiesDlg& logic) : TaskFormWindow(logic, "Properties") {
    using Props = CWorkItemPropertiesDlg;
    struct Field {
      int id;
      const char* label;
      CString Props::*member;
    };
    const Field fields[] = {{Props::IDC_NAME, "Name:", &Props::m_strName},
                            {Props::IDC_RUN, "Run:", &Props::m_strRun},
                            {Props::IDC_START_IN, "Start in:", &Props::m_strStartIn},
                            {Props::IDC_COMMENT, "Comments:", &Props::m_strComment},
                            {Props::IDC_RUN_AS, "Run as:", &Props::m_strRunAs},
                            {Props::IDC_SCHEDULE, "Schedule:", &Props::m_strSchedule}};
    for (const Field& field : fields) AddEdit(field.id, field.label, logic.*field.member, wxTE_READONLY);
    auto* change = new wxBoxSizer(wxHORIZONTAL);
    change->Add(new wxButton(this, Props::IDC_CHANGE_SCHEDULE, "Change Schedule..."), 0);
    AddWide(change);
    OnButtonCall(Props::IDC_CHANGE_SCHEDULE, [&logic] { logic.OnChangeSchedule(); });
    FinishLayout();
  }
};

}  // namespace

void RegisterScheduledTasksWindows() {
  pelmaris::core::RegisterModalRunner<Dlg>([](Dlg& logic) {
    CScheduledTasksDlgWindow window(logic);
    return window.RunModal();
  });
  pelmaris::core::RegisterModalRunner<CWorkItemPropertiesDlg>([](CWorkItemPropertiesDlg& logic) {
    CWorkItemPropertiesDlgWindow window(logic);
    return window.RunModal();
  });
}
