// The fixed or moveable date window: a date picker, or base, signed offset and unit.
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "designer/model/MoveableDate.h"
#include "designer/shell/FixedMoveableDateDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// An index the list does not have clears the selection: with three entries, 0 to 2 are selected,
// while -1 and 3 give wxNOT_FOUND.
void SelectIndex(wxChoice& choice, int index) {
  choice.SetSelection(index >= 0 && index < static_cast<int>(choice.GetCount()) ? index : wxNOT_FOUND);
}

// Edits either a calendar date or a date relative to a base. The values of both kinds are kept and
// handed back whichever radio button is set, so changing the mode loses neither. The offset text
// is what is stored; the spin button only follows it and changes it.
class CFixedMoveableDateDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFixedMoveableDateDlgWindow(wxWindow* parent, CFixedMoveableDateDlg& logic)
      : DialogWindow(parent, logic, "Fixed date or Moveable date"), logic_(logic) {
    fixed_ = new wxRadioButton(this, CFixedMoveableDateDlg::IDC_FIXED, "Fixed date:", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    moveable_ = new wxRadioButton(this, CFixedMoveableDateDlg::IDC_MOVEABLE, "Moveable date:");
    // Both buttons get the handler, because the event comes from the button that is switched on.
    // The mode is stored first, so that UpdateEnabling finds the new one.
    for (wxRadioButton* radio : {fixed_, moveable_}) {
      radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        TransferOut();
        CallLogic([this] { logic_.UpdateEnabling(); });
      });
    }
    date_ = new pelmaris::ui::DatePicker(this, CFixedMoveableDateDlg::IDC_DATE);
    base_ = new wxChoice(this, CFixedMoveableDateDlg::IDC_BASE);
    // Names are appended by rising number, so a row's index is the base number kept in m_base. The
    // units below work the same way with m_unit.
    for (int base = 0; base < CFixedMoveableDateDlg::kBaseCount; ++base) base_->Append(ToWx(GetMoveableDateBaseName(base)));
    offset_ = new wxTextCtrl(this, CFixedMoveableDateDlg::IDC_OFFSET, "", wxDefaultPosition, wxSize(70, -1));
    spin_ = new wxSpinButton(this, CFixedMoveableDateDlg::IDC_OFFSET_SPIN, wxDefaultPosition, wxDefaultSize,
                             wxSP_VERTICAL | wxSP_ARROW_KEYS);
    spin_->SetRange(CFixedMoveableDateDlg::kSpinMin, CFixedMoveableDateDlg::kSpinMax);
    // SetValue raises a text event, which leads to SpinFromOffset. That ends there, as it sets the
    // spin button to the position it already has.
    spin_->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) { offset_->SetValue(wxString::Format("%d", event.GetPosition())); });
    // Follows typing as well, so that the next arrow click counts on from the typed number and not
    // from the arrows' last position.
    offset_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SpinFromOffset(); });
    unit_ = new wxChoice(this, CFixedMoveableDateDlg::IDC_UNIT);
    for (int unit = 0; unit < CFixedMoveableDateDlg::kUnitCount; ++unit) unit_->Append(ToWx(GetMoveableDateUnitName(unit)));

    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(fixed_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(date_, 0, wxALIGN_CENTER_VERTICAL);
    auto* moveable_row = new wxBoxSizer(wxHORIZONTAL);
    moveable_row->Add(base_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    moveable_row->Add(new wxStaticText(this, CFixedMoveableDateDlg::IDC_SIGN, "+/-"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    moveable_row->Add(offset_, 0, wxALIGN_CENTER_VERTICAL);
    moveable_row->Add(spin_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    moveable_row->Add(unit_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(moveable_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(moveable_row, 0, wxALIGN_CENTER_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  // Mode 1 selects the moveable date; any other value shows the fixed one.
  void TransferIn() override {
    (logic_.m_mode == 1 ? moveable_ : fixed_)->SetValue(true);
    date_->SetDate(logic_.m_date);
    SelectIndex(*base_, logic_.m_base);
    SelectIndex(*unit_, logic_.m_unit);
    // ChangeValue raises no text event, so the handler that would move the spin button does not
    // run and SpinFromOffset has to be called directly.
    offset_->ChangeValue(ToWx(logic_.m_offsetText));
    SpinFromOffset();  // the arrows count on from the stored offset
  }
  void TransferOut() override {
    logic_.m_mode = moveable_->GetValue() ? 1 : 0;
    const COleDateTime picked = date_->GetDate();
    // Built anew from year, month and day, so that no time of day is carried along: a picked date
    // with the time 14:35 is stored as midnight of that day.
    logic_.m_date = COleDateTime(picked.GetYear(), picked.GetMonth(), picked.GetDay(), 0, 0, 0);
    // An empty choice keeps the logic's earlier number, so wxNOT_FOUND is not stored as a base or
    // a unit.
    if (base_->GetSelection() != wxNOT_FOUND) logic_.m_base = base_->GetSelection();
    if (unit_->GetSelection() != wxNOT_FOUND) logic_.m_unit = unit_->GetSelection();
    // Handed over as typed, even if it is empty or not a number; no check is made here.
    logic_.m_offsetText = ToCString(offset_->GetValue());
  }

 private:
  void SpinFromOffset() {
    long value = 0;
    // ToLong succeeds only if the whole text is a number. An empty field, a lone "-" or "3x"
    // leaves the spin button where it was, so half-typed input does no harm to the count.
    if (offset_->GetValue().ToLong(&value)) {
      // The clamp limits the arrows' position, not the text, which keeps what was typed. It is
      // done on the long, before the cast, so that a large number cannot overflow the int.
      spin_->SetValue(static_cast<int>(
          std::clamp<long>(value, CFixedMoveableDateDlg::kSpinMin, CFixedMoveableDateDlg::kSpinMax)));
    }
  }

  CFixedMoveableDateDlg& logic_;
  wxRadioButton* fixed_;
  wxRadioButton* moveable_;
  pelmaris::ui::DatePicker* date_;
  wxChoice* base_;
  wxTextCtrl* offset_;
  wxSpinButton* spin_;
  wxChoice* unit_;
};

}  // namespace

void RegisterFixedMoveableDateWindow() {
  pelmaris::ui::RegisterDialogWindow<CFixedMoveableDateDlg, CFixedMoveableDateDlgWindow>();
}
