#include "designer/shell/ui/AboutDlgWindow.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/wx_text.h"

CAboutDlgWindow::CAboutDlgWindow(wxWindow* parent, CAboutDlg& logic)
    : DialogWindow(parent, logic, pelmaris::ui::ToWx(logic.m_strCaption)) {
  auto* text = new wxBoxSizer(wxVERTICAL);
  auto* title = new wxStaticText(this, CAboutDlg::IDC_TITLE, "Pelmaris Writer");
  title->SetFont(title->GetFont().Bold());
  text->Add(title, 0, wxBOTTOM, 6);
  text->Add(new wxStaticText(this, CAboutDlg::IDC_VERSION, pelmaris::ui::ToWx(logic.m_strVersion)));
  LayOutAsMessage(text);
}

void RegisterAboutWindow() {
  pelmaris::ui::RegisterDialogWindow<CAboutDlg, CAboutDlgWindow>();
}
