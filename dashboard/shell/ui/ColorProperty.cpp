#include "dashboard/shell/ui/ColorProperty.h"

#include <wx/propgrid/propgrid.h>

CColorProperty::CColorProperty(const wxString& label, const wxString& name, const wxColour& value)
    : wxColourProperty(label, name, value) {
  // The named list is shared by every colour item of the toolkit: relabel a copy of our own.
  m_choices.AllocExclusive();
  m_choices.Item(GetCustomColourIndex()).SetText(kOtherLabel);
  SetEditor(wxPGEditor_ComboBox);
}
