/*
 * Draws the program icon in code and builds the About box around it. The icon is three filled
 * four-sided faces sharing edges, so that together they read as a cube. The constructor takes the
 * caption and version from the logic object and passes the text column and the icon to
 * LayOutAsMessage. RegisterAboutWindow ties the logic class to this window class.
 */
#include "designer/shell/ui/AboutDlgWindow.h"

#include <initializer_list>

#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/drawn_bitmap.h"
#include "platform/ui/wx_text.h"

namespace {

constexpr int kIconSize = 32;

// Joins the corners in the order given and closes the outline back to the first, which must exist
// because it is read before the loop. DrawPath also strokes the edge with the pen the caller has
// set.
void FillFace(wxGraphicsContext& gc, const wxColour& colour, std::initializer_list<wxPoint2DDouble> corners) {
  wxGraphicsPath path = gc.CreatePath();
  const wxPoint2DDouble* first = corners.begin();
  path.MoveToPoint(*first);
  for (const wxPoint2DDouble* corner = first + 1; corner != corners.end(); ++corner) path.AddLineToPoint(*corner);
  path.CloseSubpath();
  gc.SetBrush(wxBrush(colour));
  gc.DrawPath(path);
}

}  // namespace

wxBitmap ProgramIcon() {
  return pelmaris::ui::DrawnBitmap(kIconSize, [](wxGraphicsContext& gc) {
    gc.SetPen(wxPen(wxColour(0x1F, 0x3A, 0x68), 1));
    FillFace(gc, wxColour(0xA8, 0xC8, 0xF0), {{16, 3}, {29, 9.5}, {16, 16}, {3, 9.5}});
    FillFace(gc, wxColour(0x4A, 0x7E, 0xC8), {{3, 9.5}, {16, 16}, {16, 29}, {3, 22.5}});
    FillFace(gc, wxColour(0x2A, 0x55, 0x9A), {{29, 9.5}, {16, 16}, {16, 29}, {29, 22.5}});
  });
}

CAboutDlgWindow::CAboutDlgWindow(wxWindow* parent, CAboutDlg& logic)
    : DialogWindow(parent, logic, pelmaris::ui::ToWx(logic.m_strCaption)) {
  auto* text = new wxBoxSizer(wxVERTICAL);
  auto* title = new wxStaticText(this, CAboutDlg::IDC_TITLE, "Pelmaris Writer");
  title->SetFont(title->GetFont().Bold());
  text->Add(title, 0, wxBOTTOM, 6);
  text->Add(new wxStaticText(this, CAboutDlg::IDC_VERSION, pelmaris::ui::ToWx(logic.m_strVersion)));
  LayOutAsMessage(text, ProgramIcon());
}

void RegisterAboutWindow() {
  pelmaris::ui::RegisterDialogWindow<CAboutDlg, CAboutDlgWindow>();
}
