#include "dashboard/shell/ui/EscapedTextProperty.h"

#include <wx/propgrid/propgrid.h>

wxString CEscapedTextProperty::ValueToString(wxVariant& value, int) const {
  wxString escaped;
  wxPropertyGrid::CreateEscapeSequences(escaped, value.GetString());
  return escaped;
}

bool CEscapedTextProperty::StringToValue(wxVariant& variant, const wxString& text, int) const {
  wxString expanded;
  wxPropertyGrid::ExpandEscapeSequences(expanded, text);
  if (variant.GetString() == expanded) return false;
  variant = expanded;
  return true;
}
