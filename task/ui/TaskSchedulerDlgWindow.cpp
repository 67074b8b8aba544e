// The task editor's window: the name, the action and trigger lists with their buttons and
// pop-up menus.
#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/dialog_window.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"
#include "task/CSendByEmailAction.h"
#include "task/CTaskActions.h"
#include "task/CTaskSchedulerDlg.h"
#include "task/CTaskTrigger.h"
#include "task/ui/TaskWindowRegistry.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

using Dlg = CTaskSchedulerDlg;

constexpr int kListWidth = 560;
constexpr int kColumnMargin = 24;  // the cell's padding on both sides and a little air

// Every type name a list can show, so that the default Type column holds the widest one.
std::vector<CString> ActionTypeNames() {
  std::vector<CString> names;
  for (std::int32_t type : {TASK_ACTION_BUILD, TASK_ACTION_WORKBOOKS, TASK_ACTION_COMMAND, TASK_ACTION_EMAIL,
                            TASK_ACTION_FTP, TASK_ACTION_COPY}) {
    names.push_back(CTaskActions::NewAction(type)->GetName());
  }
  CSendByEmailAction blog;
  blog.blogger = 1;
  names.push_back(blog.GetName());
  return names;
}

std::vector<CString> TriggerTypeNames() {
  std::vector<CString> names;
  namespace sched = pelmaris::scheduler;
  for (sched::TASK_TRIGGER_TYPE type : {sched::TASK_TIME_TRIGGER_DAILY, sched::TASK_TIME_TRIGGER_WEEKLY,
                                        sched::TASK_TIME_TRIGGER_MONTHLYDATE, sched::TASK_TIME_TRIGGER_ONCE}) {
    CTaskTrigger trigger(0);
    trigger.m_trigger.TriggerType = type;
    names.push_back(trigger.GetTypeName());
  }
  return names;
}

class CTaskSchedulerDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  explicit CTaskSchedulerDlgWindow(Dlg& logic) : DialogWindow(pelmaris::ui::DialogParent(), logic, "Task"), logic_(logic) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* name_row = new wxBoxSizer(wxHORIZONTAL);
    name_row->Add(new wxStaticText(this, wxID_ANY, "Task name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    name_ = new wxTextCtrl(this, Dlg::IDC_NAME, wxString(), wxDefaultPosition, wxSize(300, -1),
                           logic.IsNameReadOnly() ? wxTE_READONLY : 0);
    name_row->Add(name_, 1);
    top->Add(name_row, 0, wxALL | wxEXPAND, 10);

    actions_ = AddList(top, "Actions:", Dlg::IDC_ACTIONS,
                       {{Dlg::IDC_ADD_ACTION, "Add"}, {Dlg::IDC_DELETE_ACTION, "Delete"},
                        {Dlg::IDC_MODIFY_ACTION, "Modify..."}, {Dlg::IDC_MOVE_UP, "Move up"},
                        {Dlg::IDC_MOVE_DOWN, "Move down"}});
    triggers_ = AddList(top, "Triggers:", Dlg::IDC_TRIGGERS,
                        {{Dlg::IDC_ADD_TRIGGER, "Add"}, {Dlg::IDC_DELETE_TRIGGER, "Delete"},
                         {Dlg::IDC_MODIFY_TRIGGER, "Modify..."}});
    top->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(top);
    FitDefaultColumnWidths();

    OnButton(Dlg::IDC_ADD_ACTION, [this] { ShowMenu(Dlg::IDC_ADD_ACTION, Dlg::ActionsMenu(), true); });
    OnButton(Dlg::IDC_ADD_TRIGGER, [this] { ShowMenu(Dlg::IDC_ADD_TRIGGER, Dlg::TriggersMenu(), false); });
    OnButton(Dlg::IDC_DELETE_ACTION, [this] { logic_.OnDeleteAction(); });
    OnButton(Dlg::IDC_MODIFY_ACTION, [this] { logic_.OnModifyAction(); });
    OnButton(Dlg::IDC_MOVE_UP, [this] { logic_.OnMoveUp(); });
    OnButton(Dlg::IDC_MOVE_DOWN, [this] { logic_.OnMoveDown(); });
    OnButton(Dlg::IDC_DELETE_TRIGGER, [this] { logic_.OnDeleteTrigger(); });
    OnButton(Dlg::IDC_MODIFY_TRIGGER, [this] { logic_.OnModifyTrigger(); });
    BindList(actions_, logic_.m_nSelAction, [this] { logic_.OnModifyAction(); });
    BindList(triggers_, logic_.m_nSelTrigger, [this] {
      if (logic_.IsControlEnabled(Dlg::IDC_MODIFY_TRIGGER)) logic_.OnModifyTrigger();
    });
  }

  ~CTaskSchedulerDlgWindow() override {
    if (!columns_) return;
    logic_.m_columnWidths = {actions_->GetColumnWidth(0), actions_->GetColumnWidth(1), triggers_->GetColumnWidth(0),
                             triggers_->GetColumnWidth(1)};
    logic_.SaveColumnWidths();
  }

 protected:
  void TransferIn() override { name_->ChangeValue(ToWx(logic_.m_taskName)); }
  void TransferOut() override {
    if (!logic_.IsNameReadOnly()) logic_.m_taskName = ToCString(name_->GetValue());
  }
  void RefreshFromLogic() override {
    if (!columns_) {  // the widths are read at initialisation
      columns_ = true;
      AddColumns(actions_, logic_.m_columnWidths[0], logic_.m_columnWidths[1]);
      AddColumns(triggers_, logic_.m_columnWidths[2], logic_.m_columnWidths[3]);
    }
    FillList(actions_, logic_.m_nSelAction, logic_.m_actions.GetSize(), [this](int row) {
      const CTaskAction& action = *logic_.m_actions[row];
      return std::make_pair(action.GetName(), action.target);
    });
    FillList(triggers_, logic_.m_nSelTrigger, static_cast<int>(logic_.m_triggers.size()), [this](int row) {
      const CTaskTrigger& trigger = *logic_.m_triggers[static_cast<std::size_t>(row)];
      return std::make_pair(trigger.GetTypeName(), trigger.GetDescription());
    });
  }

 private:
  wxListCtrl* AddList(wxSizer* top, const wxString& label, int id, std::vector<std::pair<int, wxString>> buttons) {
    top->Add(new wxStaticText(this, wxID_ANY, label), 0, wxLEFT | wxRIGHT, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* list = new wxListCtrl(this, id, wxDefaultPosition, wxSize(kListWidth, 130), wxLC_REPORT | wxLC_SINGLE_SEL);
    row->Add(list, 1, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (const auto& [button_id, text] : buttons) column->Add(new wxButton(this, button_id, text, wxDefaultPosition, wxSize(110, -1)), 0, wxBOTTOM | wxEXPAND, 4);
    row->Add(column, 0, wxLEFT, 6);
    top->Add(row, 1, wxALL | wxEXPAND, 10);
    return list;
  }

  // The stored widths are pixels of whatever font wrote them; only the defaults, used when none
  // is stored yet, follow this font, so that no type name is cut at the first opening.
  void FitDefaultColumnWidths() {
    const int action_type = WidestText(actions_, ActionTypeNames()) + kColumnMargin;
    const int trigger_type = WidestText(triggers_, TriggerTypeNames()) + kColumnMargin;
    logic_.m_columnWidths = {action_type, std::max(200, kListWidth - action_type - kColumnMargin), trigger_type,
                             std::max(200, kListWidth - trigger_type - kColumnMargin)};
  }

  static int WidestText(wxWindow* list, const std::vector<CString>& texts) {
    int widest = 0;
    for (const CString& text : texts) widest = std::max(widest, list->GetTextExtent(ToWx(text)).GetWidth());
    return widest;
  }

  static void AddColumns(wxListCtrl* list, int type_width, int details_width) {
    list->InsertColumn(0, "Type", wxLIST_FORMAT_LEFT, type_width);
    list->InsertColumn(1, "Details", wxLIST_FORMAT_LEFT, details_width);
  }

  void FillList(wxListCtrl* list, int selected, int count, const std::function<std::pair<CString, CString>(int)>& row_of) {
    filling_ = true;
    list->DeleteAllItems();
    for (int row = 0; row < count; ++row) {
      const auto [type, details] = row_of(row);
      list->InsertItem(row, ToWx(type));
      list->SetItem(row, 1, ToWx(details));
    }
    if (selected >= 0 && selected < count) list->SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    filling_ = false;
  }

  void OnButton(int id, std::function<void()> call) {
    Bind(wxEVT_BUTTON, [this, call = std::move(call)](wxCommandEvent&) { Run(call); }, id);
  }

  void Run(const std::function<void()>& call) {
    TransferOut();
    CallLogic([&] {
      call();
      logic_.UpdateControls();
    });
  }

  void BindList(wxListCtrl* list, int& selection, std::function<void()> on_double_click) {
    auto changed = [this, list, &selection](wxListEvent& event) {
      if (!filling_) {
        selection = static_cast<int>(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
        logic_.UpdateControls();
      }
      event.Skip();
    };
    list->Bind(wxEVT_LIST_ITEM_SELECTED, changed);
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, changed);
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, call = std::move(on_double_click)](wxListEvent&) { Run(call); });
  }

  // The pop-up menu at the top-right corner of the button.
  void ShowMenu(int button_id, const std::vector<Dlg::MenuItem>& items, bool actions) {
    wxMenu menu;
    for (const Dlg::MenuItem& item : items) {
      if (item.id == 0) menu.AppendSeparator();
      else pelmaris::ui::AppendCommand(menu, item.id, ToWx(item.text));
    }
    UINT chosen = 0;
    menu.Bind(wxEVT_MENU, [&chosen](wxCommandEvent& event) { chosen = pelmaris::ui::FromMenuId(event.GetId()); });
    wxWindow* button = FindWindow(button_id);
    const wxPoint corner = ScreenToClient(button->ClientToScreen(wxPoint(button->GetSize().GetWidth(), 0)));
    PopupMenu(&menu, corner);
    if (chosen == 0) return;
    if (actions) logic_.OnAddAction(chosen);
    else logic_.OnAddTrigger(chosen);
  }

  Dlg& logic_;
  wxTextCtrl* name_;
  wxListCtrl* actions_;
  wxListCtrl* triggers_;
  bool columns_ = false;
  bool filling_ = false;
};

}  // namespace

void RegisterEditorWindow() {
  pelmaris::core::RegisterModalRunner<Dlg>([](Dlg& logic) {
    CTaskSchedulerDlgWindow window(logic);
    return window.RunModal();
  });
}
