/*
 * Converts between what the dialogs' logic works with and what wx controls expect. Text passes
 * through ToWxLines and FromWxLines, menu descriptions become a wxMenu whose choice is mapped back
 * to a command id, and the two edit adapters turn the logic's character indexes into each
 * control's own positions.
 */
#include "designer/shell/ui/DialogControls.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include "platform/ui/menu_ids.h"
#include "platform/ui/ribbon_bar.h"
#include "platform/ui/wx_text.h"

namespace designer_ui {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

void AppendItems(wxMenu& menu, const CPopupMenu& items) {
  for (const CPopupMenuItem& item : items) {
    if (item.submenu) {
      auto* submenu = new wxMenu;
      // Submenus nest to any depth; the parent menu owns each one once it is appended.
      AppendItems(*submenu, item.children);
      menu.AppendSubMenu(submenu, pelmaris::ui::EscapeMenuText(ToWx(item.text)));
    } else if (item.IsSeparator()) {
      menu.AppendSeparator();
    } else {
      pelmaris::ui::AppendCommand(menu, item.id, pelmaris::ui::EscapeMenuText(ToWx(item.text)));
    }
  }
}

bool FontShows(wxWindow& window, const wxString& glyph) {
  wxClientDC dc(&window);
  dc.SetFont(window.GetFont());
  // A glyph without width counts as missing from the font.
  return dc.GetTextExtent(glyph).GetWidth() > 0;
}

}  // namespace

wxString ToWxLines(const CString& text) {
  CString lines = text;
  lines.Replace(u"\r\n", u"\n");
  return ToWx(lines);
}

CString FromWxLines(const wxString& text) {
  CString lines = ToCString(text);
  // Existing CR LF pairs are reduced first, otherwise the next step would turn them into CR CR LF.
  lines.Replace(u"\r\n", u"\n");
  lines.Replace(u"\n", u"\r\n");
  return lines;
}

std::optional<UINT> PopupAtTopRight(wxWindow& button, const CPopupMenu& items) {
  if (items.empty()) return std::nullopt;
  wxMenu menu;
  AppendItems(menu, items);
  wxWindow* parent = button.GetParent();
  // The popup is run by the button's parent, so the corner must be in the parent's client
  // coordinates.
  const wxPoint corner = parent->ScreenToClient(button.GetScreenRect().GetTopRight());
  const int chosen = parent->GetPopupMenuSelectionFromUser(menu, corner);
  if (chosen == wxID_NONE) return std::nullopt;
  return pelmaris::ui::FromMenuId(chosen);
}

wxButton* MakeArrowButton(wxWindow* parent, int id) {
  auto* button = new wxButton(parent, id, wxString::FromUTF8("\xE2\x96\xB6"), wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT);
  if (!FontShows(*button, button->GetLabel())) button->SetLabel(">");
  // Measured after the label is final, since the fallback ">" may have another size.
  const int side = std::max(button->GetBestSize().GetHeight(), button->GetBestSize().GetWidth());
  button->SetMinSize(wxSize(side, side));
  return button;
}

wxSizer* LabeledRow(wxWindow* parent, const wxString& label, wxWindow* control, int label_width) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* text = new wxStaticText(parent, wxID_ANY, label);
  // A label longer than the column widens its row instead of being cut off.
  text->SetMinSize(wxSize(std::max(label_width, text->GetBestSize().x), -1));
  row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
  return row;
}

int CStcDialogEdit::Position(int index) const {
  const CString text = GetText();
  if (index < 0) index = 0;
  // Scintilla counts UTF-8 bytes, not characters: in "é+1" index 2 becomes position 3. Negative
  // indexes become 0 and those past the end stop at the end.
  return static_cast<int>(text.Left(std::min(index, text.GetLength())).ToUtf8().size());
}

void CStcDialogEdit::SetSel(int start, int end) { editor_.SetSelection(Position(start), Position(end)); }

CString CStcDialogEdit::GetText() const { return ToCString(editor_.GetText()); }

void CStcDialogEdit::ReplaceSel(const CString& text) { editor_.ReplaceSelection(ToWx(text)); }

long CTextCtrlDialogEdit::Position(int index) const {
  const CString before = GetText().Left(std::max(index, 0));
  CString lines = before;
  // Each CR LF before the index counts as one position here: in "a\r\nb" the b has index 3 for the
  // logic and position 2 in the control.
  lines.Replace(u"\r\n", u"\n");
  return static_cast<long>(ToWx(lines).length());
}

void CTextCtrlDialogEdit::SetSel(int start, int end) { edit_.SetSelection(Position(start), Position(end)); }

}  // namespace designer_ui
