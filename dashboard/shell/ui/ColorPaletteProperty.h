#pragma once
// The grid item of a colour palette: no text editing, the value drawn as 8-pixel swatches in a
// black frame, and a button that opens the palette dialog.
#include <wx/propgrid/props.h>

#include "dashboard/engine/DashboardServices.h"
#include "dashboard/engine/MyProperty.h"

class CColorPaletteProperty : public wxEditorDialogProperty {
 public:
  // The services open the dialog's colour chooser and clipboard; they outlive the grid.
  CColorPaletteProperty(const CString& value, CMyProperty* property, const CDashboardServices& services);

  wxString ValueToString(wxVariant& value, int flags = 0) const override;
  bool StringToValue(wxVariant& variant, const wxString& text, int flags = 0) const override;
  wxPGCellRenderer* GetCellRenderer(int column) const override;
  const wxPGEditor* DoGetEditorClass() const override;

 protected:
  bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;

 private:
  const CDashboardServices& m_services;
};
