// The level dialog's window: name, name value with its arrow button, the member properties
// list with Add/Modify/Delete, sort order, level type and the hide flag.
#include <utility>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// The Value column starts at this width and never gets narrower in a refresh.
constexpr int kValueColumnWidth = 180;

// Selects the first item equal to the text, ignoring case. Without a match the selection is
// cleared, so an earlier choice does not remain.
void SelectText(wxChoice& choice, const CString& text) {
  int found = wxNOT_FOUND;
  for (unsigned item = 0; item < choice.GetCount() && found == wxNOT_FOUND; ++item) {
    if (ToCString(choice.GetString(item)).CompareNoCase(text) == 0) found = static_cast<int>(item);
  }
  choice.SetSelection(found);
}

// No selection reads as empty text; GetStringSelection is asked only when there is one.
CString SelectedText(const wxChoice& choice) {
  return choice.GetSelection() == wxNOT_FOUND ? CString() : ToCString(choice.GetStringSelection());
}

// Shows the logic's state and sends commands back to it. Buttons and menus go through Run, which
// stores the user's entries before the logic acts; RefreshFromLogic then rebuilds the list, the
// expression and the sort choices. Property edits happen in the logic alone, and the list only
// mirrors them.
class CDimensionLevelDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CDimensionLevelDlgWindow(wxWindow* parent, CDimensionLevelDlg& logic)
      : DialogWindow(parent, logic, " Dimension Level"), logic_(logic) {
    name_ = new wxTextCtrl(this, CDimensionLevelDlg::IDC_NAME);
    expression_ = new wxTextCtrl(this, CDimensionLevelDlg::IDC_EXPRESSION, "", wxDefaultPosition, wxSize(-1, 60),
                                 wxTE_MULTILINE | wxTE_READONLY);
    edit_ = std::make_unique<designer_ui::CTextCtrlDialogEdit>(*expression_);
    // The logic reaches the expression box through this adapter, which the window owns; the
    // destructor takes the pointer back.
    logic_.SetEdit(edit_.get());
    auto* arrow = designer_ui::MakeArrowButton(this, CDimensionLevelDlg::IDC_ARROW);
    // The menu is built at each click, so it reflects the logic's state at that moment.
    BindMenu(arrow, [this] { return logic_.BuildArrowMenu(); });
    list_ = new wxListCtrl(this, CDimensionLevelDlg::IDC_PROPERTIES, wxDefaultPosition, wxSize(330, 130),
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    list_->AppendColumn("Name", wxLIST_FORMAT_LEFT, 120);
    list_->AppendColumn("Value", wxLIST_FORMAT_LEFT, kValueColumnWidth);
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { SelectionChanged(); });
    // Deselection is watched too, so the logic also learns that no row is selected any more.
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { SelectionChanged(); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { Run([this] { logic_.OnModify(); }); });
    auto* add = new wxButton(this, CDimensionLevelDlg::IDC_ADD, "Add");
    BindMenu(add, [this] { return logic_.BuildAddMenu(); });
    auto* modify = new wxButton(this, CDimensionLevelDlg::IDC_MODIFY, "Modify...");
    modify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Run([this] { logic_.OnModify(); }); });
    auto* remove = new wxButton(this, CDimensionLevelDlg::IDC_DELETE, "Delete");
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Run([this] { logic_.OnDelete(); }); });
    sort_by_ = new wxChoice(this, CDimensionLevelDlg::IDC_SORT_BY);
    level_type_ = new wxChoice(this, CDimensionLevelDlg::IDC_LEVEL_TYPE);
    for (const CString& type : CDimensionLevelDlg::GetLevelTypes()) level_type_->Append(ToWx(type));
    hide_ = new wxCheckBox(this, CDimensionLevelDlg::IDC_HIDE_BLANK, "Hide level members when name is blank or an empty string");

    auto* expression_row = new wxBoxSizer(wxHORIZONTAL);
    expression_row->Add(new wxStaticText(this, wxID_ANY, "Name Value:", wxDefaultPosition, wxSize(110, -1)), 0, wxRIGHT, 6);
    expression_row->Add(expression_, 1, wxEXPAND | wxRIGHT, 4);
    expression_row->Add(arrow, 0, wxALIGN_TOP);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* button : {add, modify, remove}) buttons->Add(button, 0, wxBOTTOM | wxEXPAND, 4);
    auto* list_row = new wxBoxSizer(wxHORIZONTAL);
    list_row->Add(list_, 1, wxEXPAND | wxRIGHT, 6);
    list_row->Add(buttons, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Level name:", name_), 0, wxALL | wxEXPAND, 8);
    sizer->Add(expression_row, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Properties:"), 0, wxLEFT | wxTOP, 8);
    sizer->Add(list_row, 1, wxALL | wxEXPAND, 8);
    sizer->Add(designer_ui::LabeledRow(this, "Sort by:", sort_by_), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(designer_ui::LabeledRow(this, "Level Type:", level_type_), 0, wxALL | wxEXPAND, 8);
    sizer->Add(hide_, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }
  // The logic outlives the window, so it must let go of the adapter before edit_ is destroyed.
  ~CDimensionLevelDlgWindow() override { logic_.SetEdit(nullptr); }

 protected:
  void TransferIn() override {
    name_->ChangeValue(ToWx(logic_.m_name));
    SelectText(*level_type_, logic_.m_levelType);
    hide_->SetValue(logic_.m_hideBlankMembers != 0);
    // Fills the rest, including the sort choice, whose items come from the logic and must exist
    // before one can be selected.
    RefreshFromLogic();
  }
  // The expression is not copied back: its box is read-only for the user and the logic holds the
  // text.
  void TransferOut() override {
    logic_.m_name = ToCString(name_->GetValue());
    logic_.m_sortBy = SelectedText(*sort_by_);
    logic_.m_levelType = SelectedText(*level_type_);
    logic_.m_hideBlankMembers = hide_->GetValue() ? 1 : 0;
  }
  // The lists and the expression follow the logic after each call; the user's name stays.
  void RefreshFromLogic() override {
    // Emptying the list and selecting a row raise selection events; the flag keeps
    // SelectionChanged from passing these on and overwriting the logic's selected property. The
    // old value is restored at the end, so a nested refresh does not lift the guard early.
    const bool was_refreshing = std::exchange(refreshing_, true);
    expression_->ChangeValue(designer_ui::ToWxLines(logic_.m_expression));
    list_->DeleteAllItems();
    for (int row = 0; row < static_cast<int>(logic_.m_properties.size()); ++row) {
      list_->InsertItem(row, ToWx(logic_.m_properties[static_cast<std::size_t>(row)]->m_strName));
      list_->SetItem(row, 1, ToWx(logic_.GetPropertyValue(row)));
    }
    // Expressions are long: the column takes the widest value, the list scrolls sideways.
    list_->SetColumnWidth(1, wxLIST_AUTOSIZE);
    // Autosizing also shrinks the column: a widest value of 90 pixels is brought back to 180, one
    // of 400 keeps its 400.
    if (list_->GetColumnWidth(1) < kValueColumnWidth) list_->SetColumnWidth(1, kValueColumnWidth);
    // The rows are new, so the selection must be set again; a negative index means no property is
    // selected.
    if (logic_.GetSelectedProperty() >= 0) list_->SetItemState(logic_.GetSelectedProperty(), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    sort_by_->Clear();
    for (const CString& item : logic_.GetSortItems()) sort_by_->Append(ToWx(item));
    // Clear dropped the selection, so it is found again by text; if the item is gone, nothing is
    // selected.
    SelectText(*sort_by_, logic_.m_sortBy);
    refreshing_ = was_refreshing;
  }

 private:
  void SelectionChanged() {
    if (refreshing_) return;
    // GetNextItem gives -1 when no row is selected, and the logic receives that as it is.
    logic_.SetSelectedProperty(static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)));
  }
  // A command that may refill the lists: the user's entries go to the logic first.
  void Run(const std::function<void()>& command) {
    // Without this, a sort order just picked but not yet stored would be lost, because the refresh
    // selects from m_sortBy.
    TransferOut();
    CallLogic(command);
  }
  void BindMenu(wxButton* button, std::function<CPopupMenu()> build) {
    // The handler runs long after BindMenu has returned, so button and build are captured by
    // value.
    button->Bind(wxEVT_BUTTON, [this, button, build](wxCommandEvent&) {
      // Stored before build runs, so the menu is made from the current entries. Closing the menu
      // without a choice calls no command.
      TransferOut();
      if (const auto id = designer_ui::PopupAtTopRight(*button, build())) Run([&] { logic_.OnCommand(*id); });
    });
  }

  CDimensionLevelDlg& logic_;
  wxTextCtrl* name_;
  wxTextCtrl* expression_;
  std::unique_ptr<designer_ui::CTextCtrlDialogEdit> edit_;
  wxListCtrl* list_;
  wxChoice* sort_by_;
  wxChoice* level_type_;
  wxCheckBox* hide_;
  // True while RefreshFromLogic fills the controls.
  bool refreshing_ = false;
};

}  // namespace

void RegisterDimensionLevelWindow() {
  pelmaris::ui::RegisterDialogWindow<CDimensionLevelDlg, CDimensionLevelDlgWindow>();
}
