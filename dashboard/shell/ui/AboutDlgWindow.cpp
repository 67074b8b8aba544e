/*
 * Builds the About box from the caption and version text of its logic object, with an icon drawn
 * in code instead of loaded from an image. The text column is filled first and then handed with
 * the icon to the base class for layout. RegisterAboutWindow ties the dialog class to this window,
 * so it has to run before the box is shown.
 */
#include "dashboard/shell/ui/AboutDlgWindow.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/drawn_bitmap.h"
#include "platform/ui/wx_text.h"

namespace {
constexpr int kIconSize = 32;
}  // namespace

wxBitmap ProgramIcon() {
  return pelmaris::ui::DrawnBitmap(kIconSize, [](wxGraphicsContext& gc) {
    gc.SetPen(wxPen(wxColour(0x30, 0x30, 0x30), 1));
    gc.SetBrush(wxBrush(wxColour(0xF4, 0xF4, 0xF0)));
    gc.DrawRoundedRectangle(2, 3, 28, 26, 3);
    gc.SetPen(*wxTRANSPARENT_PEN);
    const struct { double top; wxColour colour; } bars[] = {
        {17, wxColour(0x3C, 0x8D, 0x3C)}, {9, wxColour(0xE8, 0x8A, 0x1A)}, {13, wxColour(0x2F, 0x6C, 0xC0)}};
    double left = 7;
    for (const auto& bar : bars) {
      gc.SetBrush(wxBrush(bar.colour));
      // Height is measured up from a shared base at y 25: tops 17, 9 and 13 give bars 8, 16 and 12
      // high.
      gc.DrawRectangle(left, bar.top, 5, 25 - bar.top);
      // Five wide plus a gap of two: the bars start at 7, 14 and 21, and the last ends at 26,
      // inside the panel's edge at 30.
      left += 7;
    }
  });
}

CAboutDlgWindow::CAboutDlgWindow(wxWindow* parent, CAboutDlg& logic)
    : DialogWindow(parent, logic, pelmaris::ui::ToWx(logic.m_strCaption)) {
  auto* text = new wxBoxSizer(wxVERTICAL);
  auto* name = new wxStaticText(this, CAboutDlg::IDC_PRODUCT_NAME, "Pelmaris Dashboard");
  name->SetFont(name->GetFont().Bold());
  text->Add(name, 0, wxBOTTOM, 6);
  text->Add(new wxStaticText(this, CAboutDlg::IDC_VERSION, pelmaris::ui::ToWx(logic.m_strVersion)), 0, wxBOTTOM, 6);
  text->Add(new wxStaticText(this, wxID_ANY, "Dashboards of Pelmaris cubes, published as web pages."));
  LayOutAsMessage(text, ProgramIcon());
}

void RegisterAboutWindow() { pelmaris::ui::RegisterDialogWindow<CAboutDlg, CAboutDlgWindow>(); }
