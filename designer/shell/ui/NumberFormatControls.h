#pragma once
// The "Format" group of the measure dialogs: digits (kept as typed; the spin button counts
// up from the number the text starts with) and the thousands separator.
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

namespace designer_ui {

struct CNumberFormatControls {
  wxTextCtrl* digits = nullptr;
  wxSpinButton* spin = nullptr;
  wxCheckBox* thousands = nullptr;
  wxSizer* sizer = nullptr;  // the group box with the three
};

CNumberFormatControls MakeNumberFormatControls(wxWindow* parent, int digits_id, int spin_id, int thousands_id);

}  // namespace designer_ui
