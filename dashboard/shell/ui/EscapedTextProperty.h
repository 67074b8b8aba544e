#pragma once
// A long text edited in place on one line: line breaks, tabs and backslashes appear as escapes
// ("\n", "\t", "\\") and turn back into themselves, so editing never cuts a multi-line text.
// Not being edited, the cell shows the text's first line.
#include <wx/propgrid/props.h>

class CEscapedTextProperty : public wxLongStringProperty {
 public:
  using wxLongStringProperty::wxLongStringProperty;

  wxString ValueToString(wxVariant& value, int flags = 0) const override;
  bool StringToValue(wxVariant& variant, const wxString& text, int flags = 0) const override;
};
