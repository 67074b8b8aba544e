// The distinct values picker's window: a virtual list, so that a long list opens at once.
#include <wx/listctrl.h>

#include "designer/shell/FilterDistinctValuesDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

// Shows the logic's sorted values without copying them into the control.
class ValuesList : public wxListCtrl {
 public:
  // Holds a reference to the values and starts with no rows; nothing shows until Reload() gives
  // the control its count.
  ValuesList(wxWindow* parent, const std::vector<CString>& values, bool multiple)
      : wxListCtrl(parent, CFilterDistinctValuesDlg::IDC_VALUES, wxDefaultPosition, wxSize(300, 320),
                   wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxBORDER_SUNKEN | (multiple ? 0 : wxLC_SINGLE_SEL)),
        values_(values) {
    // A report list shows its rows through columns, so one is needed even though the header is
    // hidden.
    AppendColumn("", wxLIST_FORMAT_LEFT, 280);
    // Several values: a plain click toggles its row (Ctrl and Shift keep their own meaning).
    // The generic list takes its clicks in a child window.
    if (!multiple) return;
    for (wxWindow* child : GetChildren()) child->Bind(wxEVT_LEFT_DOWN, &ValuesList::OnLeftDown, this);
  }
  // A virtual list needs just the number of rows; it asks OnGetItemText for the texts it draws.
  // Call this after the number of values changes.
  void Reload() { SetItemCount(static_cast<long>(values_.size())); }

 private:
  void OnLeftDown(wxMouseEvent& event) {
    int flags = 0;
    const long item = HitTest(event.GetPosition(), flags);
    // A click beside the rows or with a modifier key goes on to the control's own handling. Other
    // clicks are not skipped, because that handling would deselect the other rows.
    if (item == wxNOT_FOUND || event.HasAnyModifiers()) {
      event.Skip();
      return;
    }
    // The click is consumed here, so the focus it would have brought is set by hand.
    SetFocus();
    const bool selected = GetItemState(item, wxLIST_STATE_SELECTED) != 0;
    // The mask names both bits, so both are written: a selected row gets the focus bit alone and
    // loses its selection, an unselected one gets both.
    SetItemState(item, (selected ? 0 : wxLIST_STATE_SELECTED) | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }

 protected:
  wxString OnGetItemText(long item, long) const override {
    return pelmaris::ui::ToWx(values_[static_cast<std::size_t>(item)]);
  }

 private:
  // Not a copy: the logic's vector must stay in place as long as the list does, and must not
  // shrink without a Reload(), or the control could ask for a row past its end.
  const std::vector<CString>& values_;
};

class CFilterDistinctValuesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFilterDistinctValuesDlgWindow(wxWindow* parent, CFilterDistinctValuesDlg& logic)
      : DialogWindow(parent, logic, "Distinct values"), logic_(logic) {
    list_ = new ValuesList(this, logic.GetValues(), logic.m_multiple);
    // Activating a row sends the event that a click on OK would send, so both ways of accepting
    // take the same path.
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
      wxCommandEvent ok(wxEVT_BUTTON, IDOK);
      ok.SetEventObject(this);
      ProcessWindowEvent(ok);
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxALL | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferOut() override {
    // Cleared first, so that repeated transfers do not add up. The search starts before row 0 and
    // runs downwards: with rows 2 and 5 selected the result is {2, 5}, as indexes into
    // GetValues().
    logic_.m_selection.clear();
    for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
      logic_.m_selection.push_back(static_cast<int>(item));
    }
  }
  void RefreshFromLogic() override {
    // Setting the count is needed when it differs, as on the first refresh, where the list has 0
    // rows.
    if (list_->GetItemCount() != static_cast<long>(logic_.GetValues().size())) list_->Reload();
  }

 private:
  CFilterDistinctValuesDlg& logic_;
  ValuesList* list_;
};

}  // namespace

void RegisterFilterDistinctValuesWindow() {
  pelmaris::ui::RegisterDialogWindow<CFilterDistinctValuesDlg, CFilterDistinctValuesDlgWindow>();
}
