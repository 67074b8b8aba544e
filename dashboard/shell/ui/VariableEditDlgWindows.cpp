/*
 * Builds three dialogs for editing a variable on one shared base, which lays out the name row, the
 * Preview and OK handling and the first focus. A subclass constructor adds its rows to Fields()
 * and then calls Finish, which fixes the layout and looks up the controls by id. Values pass
 * between controls and logic in TransferIn and TransferOut, where each override calls the base
 * first so that the name goes along. Preview and OK both ask CheckFields before anything else.
 */
#include "dashboard/shell/ui/VariableEditDlgWindows.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <pango/pangocairo.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/fontutil.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dashboard/shell/ui/DialogFields.h"
#include "platform/core/ui_services.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

wxTextCtrl* Edit(wxWindow* dialog, int id) { return static_cast<wxTextCtrl*>(dialog->FindWindow(id)); }
wxChoice* Choice(wxWindow* dialog, int id) { return static_cast<wxChoice*>(dialog->FindWindow(id)); }

// The entries keep the order of the given texts, while the selection is later set and read by text
// and not by position.
wxChoice* MakeChoice(wxWindow* parent, int id, const CStringArray& texts) {
  wxArrayString items;
  for (const CString& text : texts) items.Add(ToWx(text));
  return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, items);
}

// Matches the whole text, case included. A text that is not in the list gives wxNOT_FOUND, which
// leaves the choice with no selection.
void SelectText(wxChoice* choice, const CString& text) {
  const int index = choice->FindString(ToWx(text), true);
  choice->SetSelection(index);
}

// Letters become lower case as they are typed; the caret stays where it was.
void LowerCaseAsTyped(wxTextCtrl* edit) {
  // Skip lets other handlers of the same event run as well. ChangeValue sends no wxEVT_TEXT, so
  // the handler does not call itself, but it moves the caret, which is why the position is read
  // before and restored after. Typing "B" into "ac" after the "a" gives "abc" with the caret still
  // behind the "b".
  edit->Bind(wxEVT_TEXT, [edit](wxCommandEvent& event) {
    event.Skip();
    const wxString value = edit->GetValue();
    const wxString lower = value.Lower();
    if (lower == value) return;
    const long caret = edit->GetInsertionPoint();
    edit->ChangeValue(lower);
    edit->SetInsertionPoint(caret);
  });
}

// True when the font, with the fonts pango falls back to, has a glyph for every character.
bool FontDrawsText(const wxFont& font, const wxString& text) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  // Pango copies the description into the layout, so the font keeps its own and nothing has to be
  // freed for it here.
  pango_layout_set_font_description(layout, font.GetNativeFontInfo()->description);
  pango_layout_set_text(layout, text.utf8_str().data(), -1);
  const bool drawn = pango_layout_get_unknown_glyphs_count(layout) == 0;
  g_object_unref(layout);
  g_object_unref(context);
  return drawn;
}

// A right-pointing triangle, or ">" where no installed font draws one.
wxString FormatCodesCaption(const wxWindow* button) {
  const wxString triangle = wxString::FromUTF8("\u25B6");
  return FontDrawsText(button->GetFont(), triangle) ? triangle : wxString(">");
}

// Takes the text by value because Trim changes it in place. Blanks at either end are accepted and
// the rest must be a whole decimal number: " -7 " gives -7, while "", "3x" and "1.5" give nothing.
// The comparison with the 32-bit limits matters where long has 64 bits: 3000000000 parses as a
// long but is refused, where the cast to int would change its value.
std::optional<int> ParseInteger(wxString text) {
  long value = 0;
  if (!text.Trim().Trim(false).ToLong(&value) || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

CVariableEditDlgWindow::CVariableEditDlgWindow(wxWindow* parent, CVariableEditDlg& logic, const wxString& caption,
                                               const char* name_label)
    : DialogWindow(parent, logic, caption), m_logic(logic) {
  // Two columns, label and control, with gaps of 6 pixels; only the control column takes up extra
  // width.
  m_fields = new wxFlexGridSizer(2, 6, 6);
  m_fields->AddGrowableCol(1);
  m_fields->Add(new wxStaticText(this, wxID_ANY, name_label), 0, wxALIGN_CENTER_VERTICAL);
  auto* name = new wxTextCtrl(this, CVariableEditDlg::IDC_NAME, wxString(), wxDefaultPosition, wxSize(260, -1),
                              logic.IsModify() ? wxTE_READONLY : 0);
  LowerCaseAsTyped(name);
  m_fields->Add(name, 1, wxEXPAND);
}

// Must come last in a subclass's layout, since SetSizerAndFit sizes the window to the rows present
// at that moment. It also has to run before any handler is bound to the buttons created here.
void CVariableEditDlgWindow::Finish() {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, CVariableEditDlg::IDC_PREVIEW, "Preview..."), 0, wxALL, 4);
  buttons->Add(MakeButtons(true, true), 1, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_fields, 1, wxALL | wxEXPAND, 10);
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  // The logic previews its own members and not the controls, so the fields are checked and moved
  // out first; a field that fails the check leaves the logic untouched.
  FindWindow(CVariableEditDlg::IDC_PREVIEW)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (!CheckFields()) return;
    TransferOut();
    CallLogic([this] { m_logic.OnPreview(); });
  });
  // A field that cannot be read keeps the dialog open before the logic's checks run.
  FindWindow(IDOK)->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    // A skipped event goes on to the dialog's further handling of OK. Without the Skip the click
    // ends here and the dialog stays open.
    if (CheckFields()) event.Skip();
  });
  // In modify mode the name is read-only, so the logic names the control to start in; a new
  // variable starts at its name.
  FindWindow(m_logic.IsModify() ? m_logic.GetModifyFocus() : CVariableEditDlg::IDC_NAME)->SetFocus();
}

void CVariableEditDlgWindow::TransferIn() { PutText(this, CVariableEditDlg::IDC_NAME, m_logic.m_strName); }
void CVariableEditDlgWindow::TransferOut() { m_logic.m_strName = TakeText(this, CVariableEditDlg::IDC_NAME); }

CVariableDlgWindow::CVariableDlgWindow(wxWindow* parent, CVariableDlg& logic)
    : CVariableEditDlgWindow(parent, logic, "Variable", "Name:"), m_logic(logic) {
  Fields()->Add(new wxStaticText(this, wxID_ANY, "VBScript code:"), 0, wxALIGN_TOP);
  Fields()->Add(new wxTextCtrl(this, CVariableDlg::IDC_CODE, wxString(), wxDefaultPosition, wxSize(360, 160),
                               wxTE_MULTILINE | wxTE_DONTWRAP),
                1, wxEXPAND);
  // Row 0 is the name row from the base, so row 1 is the code, which takes the extra height when
  // the dialog grows.
  Fields()->AddGrowableRow(1);
  Finish();
}

void CVariableDlgWindow::TransferIn() {
  CVariableEditDlgWindow::TransferIn();
  // Works on a copy, so the logic keeps its CR LF line ends while the control is given LF alone;
  // TransferOut makes the opposite change.
  CString code = m_logic.m_strCode;
  code.Replace(u"\r\n", u"\n");
  Edit(this, CVariableDlg::IDC_CODE)->ChangeValue(ToWx(code));
}

void CVariableDlgWindow::TransferOut() {
  CVariableEditDlgWindow::TransferOut();
  CString code = ToCString(Edit(this, CVariableDlg::IDC_CODE)->GetValue());
  code.Replace(u"\n", u"\r\n");  // the control's lines end in LF alone
  m_logic.m_strCode = code;
}

CVariableDateDlgWindow::CVariableDateDlgWindow(wxWindow* parent, CVariableDateDlg& logic)
    : CVariableEditDlgWindow(parent, logic, "Date Variable", "Variable name:"), m_logic(logic) {
  Fields()->Add(new wxStaticText(this, wxID_ANY, "Reference date:"), 0, wxALIGN_CENTER_VERTICAL);
  Fields()->Add(MakeChoice(this, CVariableDateDlg::IDC_REFERENCE, CVariableDateDlg::GetReferenceDates()), 1, wxEXPAND);
  Fields()->Add(new wxStaticText(this, wxID_ANY, "+/-"), 0, wxALIGN_CENTER_VERTICAL);
  auto* offset_row = new wxBoxSizer(wxHORIZONTAL);
  auto* offset = new wxTextCtrl(this, CVariableDateDlg::IDC_OFFSET, "0", wxDefaultPosition, wxSize(80, -1));
  // The spin button has no text of its own. It is kept in step with the offset edit by the two
  // handlers bound below and by TransferIn.
  m_spin = new wxSpinButton(this, CVariableDateDlg::IDC_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  m_spin->SetRange(CVariableDateDlg::kSpinMin, CVariableDateDlg::kSpinMax);
  offset_row->Add(offset, 0, wxALIGN_CENTER_VERTICAL);
  offset_row->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  offset_row->Add(MakeChoice(this, CVariableDateDlg::IDC_UNIT, CVariableDateDlg::GetUnits()), 1, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
  Fields()->Add(offset_row, 1, wxEXPAND);
  Fields()->Add(new wxStaticText(this, wxID_ANY, "Format:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* format_row = new wxBoxSizer(wxHORIZONTAL);
  format_row->Add(new wxTextCtrl(this, CVariableDateDlg::IDC_FORMAT), 1, wxALIGN_CENTER_VERTICAL);
  auto* codes = new wxButton(this, CVariableDateDlg::IDC_FORMAT_CODES, wxString(), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  // The caption is set after the button exists because the glyph test needs the button's own font.
  codes->SetLabel(FormatCodesCaption(codes));
  format_row->Add(codes, 0, wxLEFT, 4);
  Fields()->Add(format_row, 1, wxEXPAND);
  Finish();

  // The spin counts from what was typed; its steps go back into the edit.
  offset->Bind(wxEVT_TEXT, [this, offset](wxCommandEvent& event) {
    event.Skip();
    // Text that is not yet a number, such as a lone "-", leaves the spin at its last value. A
    // number outside the spin's range is clamped for the spin only; the edit keeps what was typed,
    // and TransferOut reads the edit.
    if (const auto value = ParseInteger(offset->GetValue())) {
      m_spin->SetValue(std::clamp(*value, CVariableDateDlg::kSpinMin, CVariableDateDlg::kSpinMax));
    }
  });
  // ChangeValue raises no text event, so a step of the spin does not come back to it through the
  // edit's handler.
  m_spin->Bind(wxEVT_SPIN, [offset](wxSpinEvent& event) { offset->ChangeValue(wxString::Format("%d", event.GetPosition())); });
  FindWindow(CVariableDateDlg::IDC_FORMAT_CODES)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFormatCodes(); });
}

void CVariableDateDlgWindow::TransferIn() {
  CVariableEditDlgWindow::TransferIn();
  SelectText(Choice(this, CVariableDateDlg::IDC_REFERENCE), m_logic.m_strReferenceDate);
  SelectText(Choice(this, CVariableDateDlg::IDC_UNIT), m_logic.m_strOffsetUnit);
  Edit(this, CVariableDateDlg::IDC_OFFSET)->ChangeValue(wxString::Format("%d", m_logic.m_nOffset));
  // Set by hand, since the ChangeValue above does not trigger the handler that would carry the
  // offset to the spin.
  m_spin->SetValue(std::clamp(m_logic.m_nOffset, CVariableDateDlg::kSpinMin, CVariableDateDlg::kSpinMax));
  PutText(this, CVariableDateDlg::IDC_FORMAT, m_logic.m_strDateFormat);
}

void CVariableDateDlgWindow::TransferOut() {
  CVariableEditDlgWindow::TransferOut();
  m_logic.m_strReferenceDate = ToCString(Choice(this, CVariableDateDlg::IDC_REFERENCE)->GetStringSelection());
  m_logic.m_strOffsetUnit = ToCString(Choice(this, CVariableDateDlg::IDC_UNIT)->GetStringSelection());
  // An offset that cannot be read keeps the logic's previous number, so a transfer made without
  // CheckFields does not reset it to 0.
  m_logic.m_nOffset = ParseInteger(Edit(this, CVariableDateDlg::IDC_OFFSET)->GetValue()).value_or(m_logic.m_nOffset);
  m_logic.m_strDateFormat = TakeText(this, CVariableDateDlg::IDC_FORMAT);
}

// Only the offset can be unreadable here. On failure the focus goes to it, so the user can correct
// it at once.
bool CVariableDateDlgWindow::CheckFields() {
  if (ParseInteger(Edit(this, CVariableDateDlg::IDC_OFFSET)->GetValue())) return true;
  AfxMessageBox(u"Enter an integer.");
  FindWindow(CVariableDateDlg::IDC_OFFSET)->SetFocus();
  return false;
}

// The "Helper" menu at the button's right edge and top; the code replaces the selection.
void CVariableDateDlgWindow::OnFormatCodes() {
  wxMenu menu;
  for (const auto& code : CVariableDateDlg::GetFormatCodes()) pelmaris::ui::AppendCommand(menu, code.command, ToWx(code.text));
  const wxRect button = FindWindow(CVariableDateDlg::IDC_FORMAT_CODES)->GetRect();
  // Returns wxID_NONE when the menu is closed without a choice; the format text is then left
  // alone.
  const int chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(button.GetRight(), button.GetTop()));
  if (chosen == wxID_NONE) return;
  wxTextCtrl* format = Edit(this, CVariableDateDlg::IDC_FORMAT);
  for (const auto& code : CVariableDateDlg::GetFormatCodes()) {
    // The menu's id is turned back into the command value before it is compared, as the table
    // holds commands and not menu ids.
    if (pelmaris::ui::FromMenuId(chosen) != code.command) continue;
    format->WriteText(ToWx(code.code));  // replaces the selection
  }
}

CVariableRegistryDlgWindow::CVariableRegistryDlgWindow(wxWindow* parent, CVariableRegistryDlg& logic)
    : CVariableEditDlgWindow(parent, logic, "Registry key", "Variable name:"), m_logic(logic) {
  Fields()->Add(new wxStaticText(this, wxID_ANY, "Registry value:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* path_row = new wxBoxSizer(wxHORIZONTAL);
  path_row->Add(new wxTextCtrl(this, CVariableRegistryDlg::IDC_PATH, wxString(), wxDefaultPosition, wxSize(300, -1)), 1);
  path_row->Add(new wxButton(this, CVariableRegistryDlg::IDC_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0, wxLEFT, 4);
  Fields()->Add(path_row, 1, wxEXPAND);
  Finish();
  // The round trip keeps what the user has typed: TransferOut stores the name and path before the
  // logic browses, and TransferIn then shows the logic's values. Without the first step, the last
  // one would put older text back into both edits.
  FindWindow(CVariableRegistryDlg::IDC_BROWSE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    TransferOut();
    CallLogic([this] { m_logic.OnBrowse(); });
    TransferIn();
  });
}

void CVariableRegistryDlgWindow::TransferIn() {
  CVariableEditDlgWindow::TransferIn();
  PutText(this, CVariableRegistryDlg::IDC_PATH, m_logic.m_strRegistryPath);
}

void CVariableRegistryDlgWindow::TransferOut() {
  CVariableEditDlgWindow::TransferOut();
  m_logic.m_strRegistryPath = TakeText(this, CVariableRegistryDlg::IDC_PATH);
}
