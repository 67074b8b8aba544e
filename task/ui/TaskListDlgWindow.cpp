// The task list's window, the program's main window.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"
#include "task/CTaskListDlg.h"
#include "task/ui/NoticeLine.h"
#include "task/ui/TaskWindowRegistry.h"

using pelmaris::ui::ToWx;

namespace {

using Dlg = CTaskListDlg;

class CTaskListDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  explicit CTaskListDlgWindow(Dlg& logic)
      : DialogWindow(pelmaris::ui::DialogParent(), logic, "Scheduled tasks"), logic_(logic) {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    notice_ = new NoticeLine(this);
    outer->Add(notice_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // The status column holds a failed run's result in words, not only "Running".
    list_ = new wxListCtrl(this, Dlg::IDC_LIST, wxDefaultPosition, wxSize(510, 260), wxLC_REPORT | wxLC_SINGLE_SEL);
    list_->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 280);
    list_->InsertColumn(1, "Status", wxLIST_FORMAT_LEFT, 210);
    top->Add(list_, 1, wxALL | wxEXPAND, 10);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> specs[] = {
        {Dlg::IDC_NEW, "New Task..."}, {Dlg::IDC_MODIFY, "Modify..."},      {Dlg::IDC_DELETE, "Delete"},
        {Dlg::IDC_RUN, "Run"},         {Dlg::IDC_SHOW_LOGS, "Show Logs"}, {Dlg::IDC_SCHEDULER, "Task Scheduler..."}};
    for (const auto& [id, text] : specs) buttons->Add(new wxButton(this, id, text), 0, wxBOTTOM | wxEXPAND, 4);
    top->Add(buttons, 0, wxTOP | wxRIGHT, 10);
    outer->Add(top, 1, wxEXPAND);
    SetSizerAndFit(outer);

    OnButton(Dlg::IDC_NEW, [this] { logic_.OnNewTask(); });
    OnButton(Dlg::IDC_MODIFY, [this] { logic_.OnModifyTask(); });
    OnButton(Dlg::IDC_DELETE, [this] { logic_.OnDeleteTask(); });
    OnButton(Dlg::IDC_RUN, [this] { logic_.OnRunTask(); });
    OnButton(Dlg::IDC_SHOW_LOGS, [this] { logic_.OnShowLogs(); });
    OnButton(Dlg::IDC_SCHEDULER, [this] { logic_.OnTaskScheduler(); });
    auto changed = [this](wxListEvent& event) {
      if (!filling_) {
        logic_.m_nSel = static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
        logic_.UpdateControls();
      }
      event.Skip();
    };
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, changed);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, changed);
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { CallLogic([this] { logic_.OnModifyTask(); }); });
    logic_.m_bringToFront = [this] {
      if (IsIconized()) Iconize(false);
      Raise();
    };
  }
  ~CTaskListDlgWindow() override { logic_.m_bringToFront = nullptr; }

 protected:
  // Rows keep their place while only statuses change, so the selection stays.
  void RefreshFromLogic() override {
    filling_ = true;
    if (list_->GetItemCount() != static_cast<int>(logic_.m_rows.size()) || NamesChanged()) {
      list_->DeleteAllItems();
      for (std::size_t row = 0; row < logic_.m_rows.size(); ++row) {
        list_->InsertItem(static_cast<long>(row), ToWx(logic_.m_rows[row].name));
      }
      if (logic_.m_nSel >= 0 && logic_.m_nSel < list_->GetItemCount()) {
        list_->SetItemState(logic_.m_nSel, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      }
    }
    const long shown = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (logic_.m_nSel < 0 && shown >= 0) list_->SetItemState(shown, 0, wxLIST_STATE_SELECTED);
    for (std::size_t row = 0; row < logic_.m_rows.size(); ++row) {
      if (list_->GetItemText(static_cast<long>(row), 1) != ToWx(logic_.m_rows[row].status)) {
        list_->SetItem(static_cast<long>(row), 1, ToWx(logic_.m_rows[row].status));
      }
    }
    notice_->ShowNotice(logic_.m_strNotice);
    filling_ = false;
  }

 private:
  bool NamesChanged() const {
    for (std::size_t row = 0; row < logic_.m_rows.size(); ++row) {
      if (list_->GetItemText(static_cast<long>(row)) != ToWx(logic_.m_rows[row].name)) return true;
    }
    return false;
  }

  void OnButton(int id, std::function<void()> call) {
    Bind(wxEVT_BUTTON, [this, call = std::move(call)](wxCommandEvent&) { CallLogic(call); }, id);
  }

  Dlg& logic_;
  NoticeLine* notice_;
  wxListCtrl* list_;
  bool filling_ = false;
};

}  // namespace

void RegisterListWindow() {
  pelmaris::core::RegisterModalRunner<Dlg>([](Dlg& logic) {
    CTaskListDlgWindow window(logic);
    return window.RunModal();
  });
}
