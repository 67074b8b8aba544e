#pragma once
// A colour item of the property grid: a drop-down of named colours ending in "Other...", which
// opens the colour dialog, over a field where a colour can be typed ("Navy", "#102030",
// "(16,32,48)").
#include <wx/propgrid/advprops.h>

class CColorProperty : public wxColourProperty {
 public:
  static constexpr const char* kOtherLabel = "Other...";

  CColorProperty(const wxString& label, const wxString& name, const wxColour& value);
};
