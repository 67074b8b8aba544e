/*
 * Shows a palette in a property grid as colour swatches and changes it through a dialog. The grid
 * value stays a string: the renderer parses it at each paint, and DisplayEditorDialog parses it
 * for the dialog and joins the colours again after OK. One renderer and one editor serve all items
 * of this class, so neither may hold the state of a single palette.
 */
#include "dashboard/shell/ui/ColorPaletteProperty.h"

#include <wx/dc.h>
#include <wx/propgrid/editors.h>
#include <wx/propgrid/propgrid.h>

#include "dashboard/shell/ColorPaletteDlg.h"
#include "platform/ui/color_ref.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

constexpr int kSwatchWidth = 8;

// Swatches of a long palette run past the value cell, as the grid does not clip them.
class PaletteRenderer : public wxPGDefaultRenderer {
 public:
  bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property, int column, int item,
              int flags) const override {
    // Column 1 holds the value; labels and other columns keep the default drawing.
    if (column != 1) return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
    wxRect inner = rect;
    inner.Deflate(1);
    CArray<unsigned> colors;
    ParsePalette(ToCString(property->GetValueAsString()), colors);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int color_idx = 0; color_idx < colors.GetSize(); ++color_idx) {
      dc.SetBrush(wxBrush(pelmaris::ui::FromColorRef(colors[color_idx])));
      // Swatches touch each other: the colour at index 3 starts 24 pixels from the inner left
      // edge.
      dc.DrawRectangle(inner.x + kSwatchWidth * color_idx, inner.y, kSwatchWidth, inner.height);
    }
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Drawn after the swatches with a transparent brush, so the frame lies on top without hiding
    // them; five colours give a width of 40.
    dc.DrawRectangle(inner.x, inner.y, kSwatchWidth * colors.GetSize(), inner.height);
    return false;
  }
};

// Only the button: the palette is changed in its dialog, never typed, and the swatches stay
// in view while the item is selected.
class PaletteButtonEditor : public wxPGEditor {
 public:
  wxString GetName() const override { return "PelmarisPaletteButton"; }
  wxPGWindowList CreateControls(wxPropertyGrid* grid, wxPGProperty*, const wxPoint& pos, const wxSize& size) const override {
    // The null first window means no control covers the cell; the button is passed as the
    // secondary one.
    return wxPGWindowList(nullptr, grid->GenerateEditorButton(pos, size));
  }
  void UpdateControl(wxPGProperty*, wxWindow*) const override {}
  // The button's click reaches the property's own handler.
  bool OnEvent(wxPropertyGrid*, wxPGProperty*, wxWindow*, wxEvent&) const override { return false; }
};

}  // namespace

CColorPaletteProperty::CColorPaletteProperty(const CString& value, CMyProperty* property, const CDashboardServices& services)
    : wxEditorDialogProperty("Color Palette", ToWx(property->m_strName)), m_services(services) {
  // Stored as a bare pointer that the grid item does not delete, so the CMyProperty must stay
  // alive while it can be read from here.
  SetClientData(property);
  // Bars text editing but still lets the button open the dialog.
  SetFlag(wxPG_PROP_NOEDITOR);
  SetValue(ToWx(value));
  m_dlgTitle = "Color Palette";
}

wxString CColorPaletteProperty::ValueToString(wxVariant& value, int) const { return value.GetString(); }

bool CColorPaletteProperty::StringToValue(wxVariant& variant, const wxString& text, int) const {
  // False tells the grid that nothing changed, so the same text again does not count as an edit.
  if (variant.GetString() == text) return false;
  variant = text;
  return true;
}

wxPGCellRenderer* CColorPaletteProperty::GetCellRenderer(int column) const {
  static PaletteRenderer renderer;
  if (column != 1) return wxEditorDialogProperty::GetCellRenderer(column);
  return &renderer;
}

const wxPGEditor* CColorPaletteProperty::DoGetEditorClass() const {
  // The static registers the editor once, at first use; the toolkit then owns it and deletes it at
  // shutdown.
  static wxPGEditor* const editor = wxPropertyGrid::RegisterEditorClass(new PaletteButtonEditor, true);
  return editor;
}

bool CColorPaletteProperty::DisplayEditorDialog(wxPropertyGrid*, wxVariant& value) {
  CColorPaletteDlg dialog(m_services);
  // The dialog works on its own array, so leaving it without OK returns before the grid's value is
  // touched.
  ParsePalette(ToCString(value.GetString()), dialog.m_colors);
  if (RunModal(dialog) != IDOK) return false;
  value = ToWx(JoinPalette(dialog.m_colors));
  return true;
}
