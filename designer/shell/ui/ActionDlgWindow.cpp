// The field action window: six actions, the dimension, level and aggregate lists.
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "designer/shell/ActionDlg.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// Indexed by action number, in step with CActionDlg::kActionIds: the constructor's loop runs over
// the ids and reads the text at the same index, so a new id needs a text here too.
constexpr const char* kActionTexts[] = {"Add as new Dimension", "Add as new Level for dimension", "Add as new Property for level",
                                        "Add as new", "Add a filter criteria", "Transform or convert this field"};

// Having nothing selected is a normal state and becomes an empty string.
CString ChoiceText(const wxChoice& choice) {
  return choice.GetSelection() == wxNOT_FOUND ? CString() : ToCString(choice.GetStringSelection());
}

class CActionDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  // A non-empty title from the logic replaces the default one. The three lists are created before
  // the grid loop because Beside places them in the rows.
  CActionDlgWindow(wxWindow* parent, CActionDlg& logic) : DialogWindow(parent, logic, "Select an action"), logic_(logic) {
    if (!logic.m_title.IsEmpty()) SetTitle(ToWx(logic.m_title));
    dimensions_ = new wxChoice(this, CActionDlg::IDC_DIMENSIONS);
    levels_ = new wxChoice(this, CActionDlg::IDC_LEVELS);
    aggregates_ = new wxChoice(this, CActionDlg::IDC_AGGREGATES);
    // The aggregates are filled once here, while the dimensions and levels are filled on each
    // refresh from the logic.
    for (const CString& aggregate : CMeasureDlg::GetAggregates()) aggregates_->Append(ToWx(aggregate));
    auto* grid = new wxFlexGridSizer(2, 6, 10);
    for (std::size_t action = 0; action < CActionDlg::kActionIds.size(); ++action) {
      // Only the first button carries wxRB_GROUP; the later ones join its group, so checking one
      // clears the others.
      actions_.push_back(new wxRadioButton(this, CActionDlg::kActionIds[action], kActionTexts[action], wxDefaultPosition,
                                           wxDefaultSize, action == 0 ? wxRB_GROUP : 0));
      grid->Add(actions_.back(), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(Beside(action), 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    }
    grid->AddGrowableCol(1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Select an action for this field:"), 0, wxALL, 10);
    sizer->Add(grid, 0, wxLEFT | wxRIGHT | wxEXPAND, 16);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void RefreshFromLogic() override {
    Fill(*dimensions_, logic_.GetDimensionItems(), logic_.m_dimensionName);
    Fill(*levels_, logic_.GetLevelItems(), logic_.m_levelUniqueName);
    aggregates_->SetStringSelection(ToWx(logic_.m_aggregate));
    // An action outside the range of buttons leaves the radio buttons as they are, instead of
    // indexing past the vector.
    if (logic_.m_action >= 0 && logic_.m_action < static_cast<int>(actions_.size())) actions_[logic_.m_action]->SetValue(true);
  }
  void TransferOut() override {
    // The index of the checked button is the action number, so checking the third button stores 2.
    // With none checked, m_action keeps its earlier value.
    for (std::size_t action = 0; action < actions_.size(); ++action) {
      if (actions_[action]->GetValue()) logic_.m_action = static_cast<int>(action);
    }
    // The three lists are copied whichever action is chosen.
    logic_.m_dimensionName = ChoiceText(*dimensions_);
    logic_.m_levelUniqueName = ChoiceText(*levels_);
    logic_.m_aggregate = ChoiceText(*aggregates_);
  }

 private:
  // Gives the control for the second column of an action's row: the dimensions for 1, the levels
  // for 2, the aggregates with their label for 3. Other rows get an empty text, because the grid
  // fills cell by cell and a missing one would shift every later row.
  wxWindow* Beside(std::size_t action) {
    if (action == 1) return dimensions_;
    if (action == 2) return levels_;
    if (action != 3) return new wxStaticText(this, wxID_ANY, "");
    auto* panel = new wxPanel(this);
    // The list was created as a child of the dialog, but a sizer lays out children of its own
    // window, so it has to move to the panel first.
    aggregates_->Reparent(panel);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(aggregates_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(new wxStaticText(panel, wxID_ANY, "Measure"), 0, wxALIGN_CENTER_VERTICAL);
    panel->SetSizer(row);
    return panel;
  }
  static void Fill(wxChoice& choice, const std::vector<CString>& items, const CString& selected) {
    if (choice.GetCount() != items.size()) {
      choice.Clear();
      for (const CString& item : items) choice.Append(ToWx(item));
    }
    // Selected after any refill, since Clear drops the selection along with the items.
    choice.SetStringSelection(ToWx(selected));
  }

  CActionDlg& logic_;
  std::vector<wxRadioButton*> actions_;
  wxChoice* dimensions_;
  wxChoice* levels_;
  wxChoice* aggregates_;
};

}  // namespace

void RegisterActionWindow() {
  pelmaris::ui::RegisterDialogWindow<CActionDlg, CActionDlgWindow>();
}
