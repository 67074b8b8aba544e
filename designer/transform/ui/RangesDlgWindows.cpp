// The ranges dialogs' windows: the list of ranges, one range, and the proposal's texts.
#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/shell/ui/DialogControls.h"
#include "designer/transform/GroupIntoRangesDlg.h"
#include "designer/transform/InitRangesDlg.h"
#include "designer/transform/RangeDlg.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// Keeps the list and the logic in step in both directions: a click in the list reaches the logic
// through SelectionChanged, and a change made by the logic comes back through RefreshFromLogic.
// The flag refilling_ separates the two, so events raised by the window's own list updates are not
// taken for clicks.
class CGroupIntoRangesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CGroupIntoRangesDlgWindow(wxWindow* parent, CGroupIntoRangesDlg& logic)
      : DialogWindow(parent, logic, "Group numbers into ranges"), logic_(logic) {
    list_ = new wxListCtrl(this, CGroupIntoRangesDlg::IDC_RANGES, wxDefaultPosition, wxSize(370, 260),
                           wxLC_REPORT | wxBORDER_SUNKEN);
    list_->AppendColumn("Range name", wxLIST_FORMAT_LEFT, 150);
    list_->AppendColumn("From", wxLIST_FORMAT_LEFT, 100);
    list_->AppendColumn("Up to", wxLIST_FORMAT_LEFT, 100);
    // Several rows can be selected at once, because wxLC_SINGLE_SEL is not set. A change can
    // therefore arrive as a deselection alone, and both events must be handled.
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { SelectionChanged(); });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { SelectionChanged(); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
      // The selection is handed over first, so that OnModify finds the rows that are highlighted
      // now.
      SelectionChanged();
      CallLogic([this] { logic_.OnModify(); });
    });
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    AddCommandButton(buttons, CGroupIntoRangesDlg::IDC_ADD, "Add...", [this] { logic_.OnAdd(); });
    AddCommandButton(buttons, CGroupIntoRangesDlg::IDC_MODIFY, "Modify...", [this] { logic_.OnModify(); });
    AddCommandButton(buttons, CGroupIntoRangesDlg::IDC_DELETE, "Delete", [this] { logic_.OnDelete(); });
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(list_, 1, wxALL | wxEXPAND, 8);
    top->Add(buttons, 0, wxTOP | wxRIGHT, 8);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Only this row has a stretch factor, so extra height goes to the list and not to the dialog's
    // buttons.
    sizer->Add(top, 1, wxEXPAND);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override { Refill(); }
  // The rows are rebuilt only when a text differs from what was last shown; a change of selection
  // alone keeps the rows and the scroll position. ShowSelection runs in both cases, because a
  // refill leaves the new rows without a highlight.
  void RefreshFromLogic() override {
    if (Snapshot() != shown_) Refill();
    ShowSelection();
  }

 private:
  // The three texts of every row.
  std::vector<CString> Snapshot() const {
    std::vector<CString> texts;
    for (int row = 0; row < logic_.GetRowCount(); ++row) {
      const CRange& range = logic_.GetRow(row);
      // Row r takes entries 3r to 3r+2. With two rows there are six entries, and a new upper bound
      // in row 1 changes entry 5; adding or deleting a row changes the length. A plain comparison
      // of two vectors thus finds each difference in the displayed texts.
      texts.insert(texts.end(), {range.m_strLabel, range.GetLowerBoundText(), range.GetUpperBoundText()});
    }
    return texts;
  }
  void Refill() {
    // Deleting rows can raise deselection events. Without the flag, SelectionChanged would write
    // the half-empty list's selection into the logic.
    refilling_ = true;
    list_->Freeze();
    list_->DeleteAllItems();
    for (int row = 0; row < logic_.GetRowCount(); ++row) {
      const CRange& range = logic_.GetRow(row);
      list_->InsertItem(row, ToWx(range.m_strLabel));
      list_->SetItem(row, 1, ToWx(range.GetLowerBoundText()));
      list_->SetItem(row, 2, ToWx(range.GetUpperBoundText()));
    }
    list_->Thaw();
    // Taken together with the fill, so that the next RefreshFromLogic compares against what the
    // list really displays.
    shown_ = Snapshot();
    refilling_ = false;
  }
  // The list highlights what the logic's buttons act on.
  void ShowSelection() {
    // The comparison depends on order, and SelectedRows is ascending. A logic selection of {2, 0}
    // differs from {0, 2} here, which merely sets the same highlights again.
    if (SelectedRows() == logic_.GetSelection()) return;
    // Each changed row raises an event of its own; handling the first one would replace the
    // logic's selection with a partly updated one.
    refilling_ = true;
    const auto& selection = logic_.GetSelection();
    for (int row = 0; row < list_->GetItemCount(); ++row) {
      const bool selected = std::find(selection.begin(), selection.end(), row) != selection.end();
      // The last argument is the mask: only the selected bit is changed, and the focused row stays
      // as it is.
      list_->SetItemState(row, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
    refilling_ = false;
  }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    // The search starts before the first row with -1, and -1 is also the result when no further
    // row is selected. An empty selection therefore gives an empty vector.
    for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
      rows.push_back(static_cast<int>(item));
    }
    return rows;
  }
  void SelectionChanged() {
    if (refilling_) return;
    logic_.SetSelection(SelectedRows());
  }

  // Held by reference, so the logic object must outlive the window.
  CGroupIntoRangesDlg& logic_;
  wxListCtrl* list_;
  // The texts as of the last Refill, in the layout that Snapshot produces.
  std::vector<CString> shown_;
  bool refilling_ = false;
};

// The texts are loaded once by TransferIn, while the two operators are set by RefreshFromLogic. A
// refresh therefore leaves typed names and bounds alone. TransferOut reads all five values back,
// without checking them.
class CRangeDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CRangeDlgWindow(wxWindow* parent, CRangeDlg& logic) : DialogWindow(parent, logic, "Range"), logic_(logic) {
    name_ = new wxTextCtrl(this, CRangeDlg::IDC_NAME, "", wxDefaultPosition, wxSize(200, -1));
    // The entries come from the logic, and the chosen one is matched and returned by its text, not
    // by its index.
    lower_operator_ = MakeChoice(CRangeDlg::IDC_LOWER_OPERATOR, CRangeDlg::LowerOperators());
    upper_operator_ = MakeChoice(CRangeDlg::IDC_UPPER_OPERATOR, CRangeDlg::UpperOperators());
    lower_ = new wxTextCtrl(this, CRangeDlg::IDC_LOWER_BOUND, "", wxDefaultPosition, wxSize(120, -1));
    upper_ = new wxTextCtrl(this, CRangeDlg::IDC_UPPER_BOUND, "", wxDefaultPosition, wxSize(120, -1));
    // Three columns, filled row by row: caption, operator, bound. The order of the Add calls
    // decides where each control lands.
    auto* grid = new wxFlexGridSizer(3, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "From:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(lower_operator_);
    grid->Add(lower_);
    grid->Add(new wxStaticText(this, wxID_ANY, "Up to:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(upper_operator_);
    grid->Add(upper_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "name:", name_, 60), 0, wxALL | wxEXPAND, 8);
    sizer->Add(grid, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override {
    // ChangeValue, unlike SetValue, sends no text event, so loading a value does not look like
    // typing.
    name_->ChangeValue(ToWx(logic_.m_strName));
    lower_->ChangeValue(ToWx(logic_.m_strLowerBound));
    upper_->ChangeValue(ToWx(logic_.m_strUpperBound));
  }
  void RefreshFromLogic() override {
    // Selects by text. If no entry matches, the choice keeps its previous selection.
    lower_operator_->SetStringSelection(ToWx(logic_.m_strLowerOperator));
    upper_operator_->SetStringSelection(ToWx(logic_.m_strUpperOperator));
  }
  void TransferOut() override {
    logic_.m_strName = ToCString(name_->GetValue());
    // With nothing selected this is an empty string, which then becomes the operator.
    logic_.m_strLowerOperator = ToCString(lower_operator_->GetStringSelection());
    logic_.m_strUpperOperator = ToCString(upper_operator_->GetStringSelection());
    logic_.m_strLowerBound = ToCString(lower_->GetValue());
    logic_.m_strUpperBound = ToCString(upper_->GetValue());
  }

 private:
  wxChoice* MakeChoice(int id, const std::vector<CString>& items) {
    auto* choice = new wxChoice(this, id);
    for (const CString& item : items) choice->Append(ToWx(item));
    return choice;
  }

  CRangeDlg& logic_;
  wxTextCtrl* name_;
  wxChoice* lower_operator_;
  wxChoice* upper_operator_;
  wxTextCtrl* lower_;
  wxTextCtrl* upper_;
};

// Start, end and step travel as plain text in both directions. Nothing is parsed here, so empty or
// non-numeric input reaches the logic just as it was typed.
class CInitRangesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CInitRangesDlgWindow(wxWindow* parent, CInitRangesDlg& logic) : DialogWindow(parent, logic, "Init Ranges"), logic_(logic) {
    start_ = new wxTextCtrl(this, CInitRangesDlg::IDC_START);
    end_ = new wxTextCtrl(this, CInitRangesDlg::IDC_END);
    step_ = new wxTextCtrl(this, CInitRangesDlg::IDC_STEP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(designer_ui::LabeledRow(this, "Start at:", start_, 70), 0, wxALL | wxEXPAND, 8);
    sizer->Add(designer_ui::LabeledRow(this, "Up to:", end_, 70), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    sizer->Add(designer_ui::LabeledRow(this, "Step:", step_, 70), 0, wxALL | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override {
    start_->ChangeValue(ToWx(logic_.m_strStart));
    end_->ChangeValue(ToWx(logic_.m_strEnd));
    step_->ChangeValue(ToWx(logic_.m_strStep));
  }
  void TransferOut() override {
    logic_.m_strStart = ToCString(start_->GetValue());
    logic_.m_strEnd = ToCString(end_->GetValue());
    logic_.m_strStep = ToCString(step_->GetValue());
  }

 private:
  CInitRangesDlg& logic_;
  wxTextCtrl* start_;
  wxTextCtrl* end_;
  wxTextCtrl* step_;
};

}  // namespace

// The window classes are local to this file, so this function is what ties them to their logic
// classes for code elsewhere. A further dialog here needs its own line.
void RegisterRangesWindows() {
  pelmaris::ui::RegisterDialogWindow<CGroupIntoRangesDlg, CGroupIntoRangesDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CRangeDlg, CRangeDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CInitRangesDlg, CInitRangesDlgWindow>();
}
