#include "dashboard/shell/ui/OrganizeStylesDlgWindow.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "dashboard/shell/ui/Bitmap430.h"
#include "dashboard/shell/ui/DialogFields.h"
#include "platform/ui/wx_text.h"

namespace {

struct ItemData : wxTreeItemData {
  explicit ItemData(COrganizeStylesDlg::Item item) : item(item) {}
  COrganizeStylesDlg::Item item;
};

constexpr int kFolderImage = 0;
constexpr int kOpenFolderImage = 1;
constexpr int kStyleImage = 2;

}  // namespace

COrganizeStylesDlgWindow::COrganizeStylesDlgWindow(wxWindow* parent, COrganizeStylesDlg& logic)
    : DialogWindow(parent, logic, "Organize Styles"), m_logic(logic) {
  auto* storage_row = new wxBoxSizer(wxHORIZONTAL);
  storage_row->Add(new wxStaticText(this, wxID_ANY, "Storage:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  storage_row->Add(new wxTextCtrl(this, COrganizeStylesDlg::IDC_STORAGE, wxString(), wxDefaultPosition, wxSize(320, -1), wxTE_READONLY), 1);
  storage_row->Add(new wxButton(this, COrganizeStylesDlg::IDC_OPEN_STORAGE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0, wxLEFT, 4);
  m_tree = new wxTreeCtrl(this, COrganizeStylesDlg::IDC_TREE, wxDefaultPosition, wxSize(320, 300),
                          wxTR_EDIT_LABELS | wxTR_NO_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
  m_tree->AssignImageList(CreateBitmap430ImageList());
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  const struct {
    int id;
    const char* text;
  } kButtons[] = {{COrganizeStylesDlg::IDC_RENAME, "Rename"},
                  {COrganizeStylesDlg::IDC_DELETE, "Delete"},
                  {COrganizeStylesDlg::IDC_REFRESH_ALL, "Refresh All"}};
  for (const auto& button : kButtons) buttons->Add(new wxButton(this, button.id, button.text), 0, wxBOTTOM | wxEXPAND, 4);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, IDOK, "Close"), 0, wxEXPAND);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(m_tree, 1, wxEXPAND | wxRIGHT, 10);
  body->Add(buttons, 0, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(storage_row, 0, wxALL | wxEXPAND, 10);
  sizer->Add(body, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
  SetSizerAndFit(sizer);

  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) { m_logic.OnSelChanged(ItemOf(event.GetItem())); });
  m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
    const auto item = ItemOf(event.GetItem());
    bool allowed = false;
    CallLogic([&] { allowed = item && m_logic.OnBeginLabelEdit(*item); });
    if (!allowed) event.Veto();
  });
  m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& event) {
    const auto item = ItemOf(event.GetItem());
    const std::optional<CString> text =
        event.IsEditCancelled() ? std::nullopt : std::optional<CString>(pelmaris::ui::ToCString(event.GetLabel()));
    bool accepted = false;
    CallLogic([&] { accepted = item && m_logic.OnEndLabelEdit(*item, text); });
    if (!accepted) event.Veto();
  });
  // Enter and Esc end the label edit only; the dialog stays open.
  m_tree->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const bool editing = m_tree->GetEditControl() != nullptr;
    const int key = event.GetKeyCode();
    if (!editing || (key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_ESCAPE)) {
      event.Skip();
      return;
    }
    m_tree->EndEditLabel(m_tree->GetSelection(), key == WXK_ESCAPE);
  });
  FindWindow(COrganizeStylesDlg::IDC_RENAME)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (m_tree->GetSelection().IsOk()) m_tree->EditLabel(m_tree->GetSelection());
  });
  FindWindow(COrganizeStylesDlg::IDC_DELETE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    bool deleted = false;
    CallLogic([&] { deleted = m_logic.OnDelete(); });
    if (deleted) FillTree();
  });
  FindWindow(COrganizeStylesDlg::IDC_REFRESH_ALL)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    CallLogic([this] { m_logic.FillTree(); });
    FillTree();
  });
  FindWindow(COrganizeStylesDlg::IDC_OPEN_STORAGE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    CallLogic([this] { m_logic.OnOpenStorage(); });
  });
}

void COrganizeStylesDlgWindow::TransferIn() {
  PutText(this, COrganizeStylesDlg::IDC_STORAGE, m_logic.m_strStorage);
  // OnInitDialog fills the logic's list after this; show it once it is there.
  CallAfter([this] { FillTree(); });
}

void COrganizeStylesDlgWindow::FillTree() {
  m_tree->DeleteAllItems();
  const wxTreeItemId root = m_tree->AddRoot(wxString());
  const auto& folders = m_logic.GetFolders();
  for (int folder_idx = 0; folder_idx < static_cast<int>(folders.size()); ++folder_idx) {
    const auto& folder = folders[static_cast<std::size_t>(folder_idx)];
    const wxTreeItemId folder_item = m_tree->AppendItem(root, pelmaris::ui::ToWx(folder.name), kFolderImage, kOpenFolderImage,
                                                        new ItemData({folder_idx, -1}));
    m_tree->SetItemImage(folder_item, kOpenFolderImage, wxTreeItemIcon_Expanded);
    for (int style_idx = 0; style_idx < static_cast<int>(folder.styles.size()); ++style_idx) {
      m_tree->AppendItem(folder_item, pelmaris::ui::ToWx(folder.styles[static_cast<std::size_t>(style_idx)].name), kStyleImage,
                         kStyleImage, new ItemData({folder_idx, style_idx}));
    }
    m_tree->Expand(folder_item);
  }
  m_logic.OnSelChanged(std::nullopt);
}

std::optional<COrganizeStylesDlg::Item> COrganizeStylesDlgWindow::ItemOf(const wxTreeItemId& item) const {
  auto* data = item.IsOk() ? static_cast<ItemData*>(m_tree->GetItemData(item)) : nullptr;
  if (!data) return std::nullopt;
  return data->item;
}
