#include "dashboard/shell/ui/AboutDlgWindow.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/wx_text.h"

CAboutDlgWindow::CAboutDlgWindow(wxWindow* parent, CAboutDlg& logic)
    : DialogWindow(parent, logic, pelmaris::ui::ToWx(logic.m_strCaption)) {
  auto* text = new wxBoxSizer(wxVERTICAL);
  auto* name = new wxStaticText(this, CAboutDlg::IDC_PRODUCT_NAME, "Pelmaris Dashboard");
  name->SetFont(name->GetFont().Bold());
  text->Add(name, 0, wxBOTTOM, 6);
  text->Add(new wxStaticText(this, CAboutDlg::IDC_VERSION, pelmaris::ui::ToWx(logic.m_strVersion)), 0, wxBOTTOM, 6);
  text->Add(new wxStaticText(this, wxID_ANY, "Dashboards of Pelmaris cubes, published as web pages."));
  LayOutAsMessage(text);
}

void RegisterAboutWindow() { pelmaris::ui::RegisterDialogWindow<CAboutDlg, CAboutDlgWindow>(); }
