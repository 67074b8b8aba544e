/*
 * Builds the boxed row for a measure's number format and wires the spin button to the digits text.
 * The text holds the only number: each arrow press parses it, writes the result back and cancels
 * the button's own move. The caller places the returned sizer and reads the controls.
 */
#include "designer/shell/ui/NumberFormatControls.h"

#include <wx/statbox.h>
#include <wx/stattext.h>

namespace designer_ui {

CNumberFormatControls MakeNumberFormatControls(wxWindow* parent, int digits_id, int spin_id, int thousands_id) {
  CNumberFormatControls controls;
  auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, "Format");
  wxWindow* box = group->GetStaticBox();
  controls.digits = new wxTextCtrl(box, digits_id, "", wxDefaultPosition, wxSize(60, -1));
  controls.spin = new wxSpinButton(box, spin_id, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
  controls.spin->SetRange(-1000000, 1000000);  // no range of its own: up adds one to the text's number
  controls.thousands = new wxCheckBox(box, thousands_id, "Use Thousands separator");
  wxTextCtrl* digits = controls.digits;
  // Text "2" becomes "3", "12x" becomes "13", and empty text counts as 0 and becomes "1". The
  // lambda keeps the control's pointer because the controls struct is a local that is gone after
  // the return.
  controls.spin->Bind(wxEVT_SPIN_UP, [digits](wxSpinEvent& event) {
    long value = 0;
    digits->GetValue().ToLong(&value);
    digits->SetValue(wxString::Format("%ld", value + 1));
    // The veto leaves the button's own position where it was, so it never reaches the end of its
    // range and stops sending events.
    event.Veto();
  });
  controls.spin->Bind(wxEVT_SPIN_DOWN, [digits](wxSpinEvent& event) {
    long value = 0;
    digits->GetValue().ToLong(&value);
    digits->SetValue(wxString::Format("%ld", value - 1));
    event.Veto();
  });
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(box, wxID_ANY, "Number of digits:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(controls.digits, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(controls.spin, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
  row->Add(controls.thousands, 0, wxALIGN_CENTER_VERTICAL);
  group->Add(row, 0, wxALL, 6);
  controls.sizer = group;
  return controls;
}

}  // namespace designer_ui
