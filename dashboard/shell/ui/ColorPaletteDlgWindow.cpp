#include "dashboard/shell/ui/ColorPaletteDlgWindow.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>

#include "platform/ui/clipboard_guard.h"
#include "platform/ui/color_ref.h"
#include "platform/ui/wx_text.h"

namespace {

struct ButtonSpec {
  int id;
  const char* text;
  void (CColorPaletteDlg::*command)();
};

// In the dialog's order, top to bottom.
constexpr ButtonSpec kButtons[] = {
    {IDC_ADD_COLOR, "Add Color...", &CColorPaletteDlg::OnAddColor},
    {IDC_MODIFY_COLOR, "Modify Color...", &CColorPaletteDlg::OnModifyColor},
    {IDC_DELETE_COLOR, "Delete Color", &CColorPaletteDlg::OnDeleteColor},
    {IDC_MOVE_COLOR_UP, "Move Color Up", &CColorPaletteDlg::OnMoveColorUp},
    {IDC_MOVE_COLOR_DOWN, "Move Color Down", &CColorPaletteDlg::OnMoveColorDown},
    {IDC_DELETE_ALL_COLORS, "Delete All Colors", &CColorPaletteDlg::OnDeleteAllColors},
    {IDC_COPY_PALETTE, "Copy Palette", &CColorPaletteDlg::OnCopyPalette},
    {IDC_PASTE_PALETTE, "Paste Palette", &CColorPaletteDlg::OnPastePalette},
};

constexpr int kItemHeight = 20;

const wxDataFormat& PaletteFormat() {
  static const wxDataFormat format(pelmaris::ui::ToWx(kPaletteClipboardFormat));
  return format;
}

std::optional<unsigned> ChooseColorWithDialog(unsigned initial) {
  wxColourData data;
  data.SetColour(pelmaris::ui::FromColorRef(initial));
  wxColourDialog dialog(pelmaris::ui::DialogParent(), &data);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return pelmaris::ui::ToColorRef(dialog.GetColourData().GetColour());
}

PaletteClipboard WxPaletteClipboard() {
  PaletteClipboard clipboard;
  clipboard.has_record = [] {
    pelmaris::ui::ClipboardGuard locker;
    if (!locker) return false;
    return wxTheClipboard->IsSupported(PaletteFormat());
  };
  clipboard.get_record = []() -> std::optional<std::vector<std::uint8_t>> {
    pelmaris::ui::ClipboardGuard locker;
    if (!locker || !wxTheClipboard->IsSupported(PaletteFormat())) return std::nullopt;
    wxCustomDataObject data(PaletteFormat());
    if (!wxTheClipboard->GetData(data)) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data.GetData());
    return std::vector<std::uint8_t>(bytes, bytes + data.GetSize());
  };
  clipboard.put = [](const std::vector<std::uint8_t>& record, const CString& text) {
    pelmaris::ui::ClipboardGuard locker;
    if (!locker) return ClipboardPut::CannotOpen;
    auto* custom = new wxCustomDataObject(PaletteFormat());
    custom->SetData(record.size(), record.data());
    auto* both = new wxDataObjectComposite;
    both->Add(custom, true);
    both->Add(new wxTextDataObject(pelmaris::ui::ToWx(text)));
    return wxTheClipboard->SetData(both) ? ClipboardPut::Done : ClipboardPut::CannotEmpty;
  };
  return clipboard;
}

}  // namespace

CColorPaletteDlgWindow::CColorPaletteDlgWindow(wxWindow* parent, CColorPaletteDlg& logic)
    : DialogWindow(parent, logic, "Color Palette"), m_logic(logic) {
  m_wndColorList = new CListBoxEBX(this, IDC_COLOR_LIST);
  m_wndColorList->m_nItemHeight = kItemHeight;
  m_wndColorList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    CallLogic([this] { m_logic.SetCurSel(m_wndColorList->GetSelection()); });
  });
  m_wndColorList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Run(&CColorPaletteDlg::OnModifyColor); });

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  for (const ButtonSpec& spec : kButtons) {
    auto* button = new wxButton(this, spec.id, spec.text);
    button->Bind(wxEVT_BUTTON, [this, command = spec.command](wxCommandEvent&) { Run(command); });
    buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 4);
  }
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(m_wndColorList, 1, wxEXPAND | wxRIGHT, 8);
  columns->Add(buttons, 0);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(columns, 1, wxEXPAND | wxALL, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALIGN_RIGHT | wxALL, 8);
  SetSizerAndFit(sizer);
  // Another program may have changed the clipboard when the dialog comes back to the front.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive()) m_logic.UpdateDialogControls();
  });
}

void CColorPaletteDlgWindow::Run(void (CColorPaletteDlg::*command)()) {
  // The logic is captured itself: GCC's type check misreads a member reached through `this` here.
  CallLogic([&logic = m_logic, command] { (logic.*command)(); });
}

void CColorPaletteDlgWindow::TransferIn() { RefreshFromLogic(); }

void CColorPaletteDlgWindow::RefreshFromLogic() {
  m_wndColorList->DeleteAllItems();
  const CArray<unsigned>& colors = m_logic.GetListColors();
  for (int color_idx = 0; color_idx < colors.GetSize(); ++color_idx) m_wndColorList->InsertColorItem(color_idx, colors[color_idx]);
  m_wndColorList->SetSelection(m_logic.GetCurSel());
}

void RegisterColorPaletteWindow() {
  SetChooseColor(ChooseColorWithDialog);
  SetPaletteClipboard(WxPaletteClipboard());
  pelmaris::ui::RegisterDialogWindow<CColorPaletteDlg, CColorPaletteDlgWindow>();
}
