#include "dashboard/shell/ui/EscapedTextProperty.h"

#include <wx/propgrid/propgrid.h>

wxString CEscapedTextProperty::ValueToString(wxVariant& value, int flags) const {
  const wxString text = value.GetString();
  // The cell shows the first line, as a one-line box shows a multi-line text; the editor gets
  // the whole text with its escapes.
  if (!(flags & (wxPG_EDITABLE_VALUE | wxPG_FULL_VALUE))) return text.substr(0, text.find_first_of("\r\n"));
  wxString escaped;
  wxPropertyGrid::CreateEscapeSequences(escaped, text);
  return escaped;
}

bool CEscapedTextProperty::StringToValue(wxVariant& variant, const wxString& text, int) const {
  wxString expanded;
  wxPropertyGrid::ExpandEscapeSequences(expanded, text);
  if (variant.GetString() == expanded) return false;
  variant = expanded;
  return true;
}
