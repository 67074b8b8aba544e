/*
 * Runs the two import dialogs on one shared base, which has the name and source rows, the browse
 * step and the transfers of both strings. A derived constructor passes the logic's own strings to
 * the base by reference, creates its preview control and then calls Build. Browsing goes from the
 * base's OnBrowse through the virtual OnBrowsed to the matching logic object, and TransferIn then
 * shows what the logic holds.
 */
#include "dashboard/shell/ui/ImportDependencyDlgWindows.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dashboard/shell/TemplateScan.h"
#include "dashboard/shell/ui/DialogFields.h"
#include "platform/ui/explorer1.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

constexpr int IDC_NAME = CImportImageDependencyDlg::IDC_NAME;
constexpr int IDC_SOURCE = CImportImageDependencyDlg::IDC_SOURCE;
constexpr int IDC_BROWSE = CImportImageDependencyDlg::IDC_BROWSE;

}  // namespace

CImportDependencyDlgWindow::CImportDependencyDlgWindow(wxWindow* parent, CDialogLogic& logic, CString& name, CString& source)
    : DialogWindow(parent, logic, "Import New Dependency"), m_name(name), m_source(source) {}

// Runs from the derived constructors, since the preview must already exist as a child of this
// window when the sizer takes it in.
void CImportDependencyDlgWindow::Build(wxWindow* preview) {
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(this, IDC_NAME), 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Import from:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* source_row = new wxBoxSizer(wxHORIZONTAL);
  source_row->Add(new wxTextCtrl(this, IDC_SOURCE), 1, wxEXPAND);
  source_row->Add(new wxButton(this, IDC_BROWSE, "Browse..."), 0, wxLEFT, 4);
  grid->Add(source_row, 1, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Preview:"), 0, wxLEFT | wxRIGHT, 10);
  sizer->Add(preview, 1, wxALL | wxEXPAND, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* import = new wxButton(this, IDOK, "Import");
  import->SetDefault();
  buttons->Add(import, 0, wxALL, 4);
  buttons->Add(new wxButton(this, IDCANCEL, "Skip"), 0, wxALL, 4);
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  FindWindow(IDC_BROWSE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { OnBrowse(); }); });
}

void CImportDependencyDlgWindow::TransferIn() {
  PutText(this, IDC_NAME, m_name);
  PutText(this, IDC_SOURCE, m_source);
}

void CImportDependencyDlgWindow::TransferOut() {
  m_name = TakeText(this, IDC_NAME);
  m_source = TakeText(this, IDC_SOURCE);
}

void CImportDependencyDlgWindow::OnBrowse() {
  // What was typed must reach m_name and m_source first: both feed the file chooser, and the
  // TransferIn at the end would otherwise put the old strings back over the edits.
  TransferOut();
  const std::optional<wxString> path = pelmaris::ui::CWinAppEx::Get()->GetUiServices().ChooseFile(
      {true, "Import from", ToWx(DependencyBrowseFilter(m_name)), ToWx(m_source), {}}, this);
  // On cancel the edits stay as they are, and the logic keeps the values just taken from them.
  if (!path) return;
  CallLogic([&] { OnBrowsed(ToCString(*path)); });
  // The call is virtual, so the text window refreshes its preview here as well.
  TransferIn();
}

CImportImageDependencyDlgWindow::CImportImageDependencyDlgWindow(wxWindow* parent, CImportImageDependencyDlg& logic)
    : CImportDependencyDlgWindow(parent, logic, logic.m_strName, logic.m_strSource), m_logic(logic) {
  m_preview = new pelmaris::ui::CExplorer1(this, CImportImageDependencyDlg::IDC_PREVIEW, wxSize(420, 280), "dashboard");
  Build(m_preview);
  // The logic shows pages through this callback, which holds a plain pointer to the window; the
  // destructor therefore clears it.
  m_logic.m_fnNavigate = [this](const CString& page) { m_preview->Navigate(page); };
}

CImportImageDependencyDlgWindow::~CImportImageDependencyDlgWindow() { m_logic.m_fnNavigate = nullptr; }

void CImportImageDependencyDlgWindow::OnBrowsed(const CString& path) { m_logic.OnBrowsed(path); }

CImportTextDependencyDlgWindow::CImportTextDependencyDlgWindow(wxWindow* parent, CImportTextDependencyDlg& logic)
    : CImportDependencyDlgWindow(parent, logic, logic.m_strName, logic.m_strSource), m_logic(logic) {
  m_text = new wxTextCtrl(this, CImportTextDependencyDlg::IDC_TEXT, wxString(), wxDefaultPosition, wxSize(420, 280),
                          wxTE_MULTILINE | wxHSCROLL);
  Build(m_text);
}

void CImportTextDependencyDlgWindow::TransferIn() {
  CImportDependencyDlgWindow::TransferIn();
  CString text = m_logic.m_strText;
  // A text "a\r\nb" goes into the control as "a\nb", and TransferOut turns it back into "a\r\nb".
  text.Replace(u"\r\n", u"\n");
  // ChangeValue sets the text without sending a text event, unlike SetValue.
  m_text->ChangeValue(ToWx(text));
}

void CImportTextDependencyDlgWindow::TransferOut() {
  CImportDependencyDlgWindow::TransferOut();
  CString text = ToCString(m_text->GetValue());
  text.Replace(u"\n", u"\r\n");  // the control's lines end in LF alone
  m_logic.m_strText = text;
}

void CImportTextDependencyDlgWindow::OnBrowsed(const CString& path) { m_logic.OnBrowsed(path); }
