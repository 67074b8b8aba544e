#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "browser/document/AddToFavoritesDlg.h"
#include "browser/document/OrganizeFavoritesDlg.h"
#include "browser/views/ui/DialogWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

class CAddToFavoritesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CAddToFavoritesDlgWindow(wxWindow* parent, CAddToFavoritesDlg& logic)
      : DialogWindow(parent, logic, pelmaris::ui::ToWx(logic.m_strTitle)), m_logic(logic) {
    m_wndName = new wxTextCtrl(this, CAddToFavoritesDlg::IDC_NAME, wxString(), wxDefaultPosition, wxSize(360, -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 8);
    row->Add(m_wndName, 1, wxALIGN_CENTER_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxALL | wxEXPAND, 12);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 private:
  void TransferIn() override { m_wndName->ChangeValue(pelmaris::ui::ToWx(m_logic.m_strName)); }
  void TransferOut() override { m_logic.m_strName = CString(m_wndName->GetValue().utf8_string()); }
  void RefreshFromLogic() override { SetTitle(pelmaris::ui::ToWx(m_logic.m_strTitle)); }

  CAddToFavoritesDlg& m_logic;
  wxTextCtrl* m_wndName;
};

class COrganizeFavoritesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  COrganizeFavoritesDlgWindow(wxWindow* parent, COrganizeFavoritesDlg& logic)
      : DialogWindow(parent, logic, "Organize Favorites"), m_logic(logic) {
    m_wndTree = new wxTreeCtrl(this, COrganizeFavoritesDlg::IDC_TREE, wxDefaultPosition, wxSize(380, 260),
                               wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_NO_BUTTONS | wxTR_SINGLE | wxTR_FULL_ROW_HIGHLIGHT);
    struct Command {
      int id;
      const char* text;
      void (COrganizeFavoritesDlg::*run)();
    };
    const Command commands[] = {{COrganizeFavoritesDlg::IDC_RENAME, "Rename", &COrganizeFavoritesDlg::OnRename},
                                {COrganizeFavoritesDlg::IDC_DELETE, "Delete", &COrganizeFavoritesDlg::OnDelete},
                                {COrganizeFavoritesDlg::IDC_MAKE_DEFAULT, "Make default", &COrganizeFavoritesDlg::OnMakeDefault}};
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (const Command& command : commands) {
      auto* button = new wxButton(this, command.id, command.text);
      buttons->Add(button, 0, wxBOTTOM | wxEXPAND, 4);
      button->Bind(wxEVT_BUTTON, [this, run = command.run](wxCommandEvent&) { CallLogic([&] { (m_logic.*run)(); }); });
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_wndTree, 1, wxRIGHT | wxEXPAND, 8);
    row->Add(buttons, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 1, wxALL | wxEXPAND, 10);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
    m_wndTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
      if (m_filling) return;
      m_logic.Select(IndexOf(event.GetItem()));
    });
  }

 private:
  int IndexOf(const wxTreeItemId& id) const {
    if (!id.IsOk()) return -1;
    wxTreeItemIdValue cookie;
    int index = 0;
    for (wxTreeItemId child = m_wndTree->GetFirstChild(m_wndTree->GetRootItem(), cookie); child.IsOk();
         child = m_wndTree->GetNextChild(m_wndTree->GetRootItem(), cookie), ++index) {
      if (child == id) return index;
    }
    return -1;
  }

  // The list follows the logic's items after every call.
  void RefreshFromLogic() override {
    m_filling = true;
    m_wndTree->DeleteAllItems();
    const wxTreeItemId root = m_wndTree->AddRoot(wxString());
    for (std::size_t item_idx = 0; item_idx < m_logic.m_Items.size(); ++item_idx) {
      const COrganizeFavoritesDlg::TreeItem& item = m_logic.m_Items[item_idx];
      if (!item.state) continue;
      const wxTreeItemId id = m_wndTree->AppendItem(root, pelmaris::ui::ToWx(item.state->m_strName));
      if (item.bold) m_wndTree->SetItemBold(id);
      if (static_cast<int>(item_idx) == m_logic.m_nSelected) m_wndTree->SelectItem(id);
    }
    m_filling = false;
  }

  COrganizeFavoritesDlg& m_logic;
  wxTreeCtrl* m_wndTree;
  bool m_filling = false;
};

}  // namespace

void RegisterFavoritesWindows() {
  pelmaris::ui::RegisterDialogWindow<CAddToFavoritesDlg, CAddToFavoritesDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<COrganizeFavoritesDlg, COrganizeFavoritesDlgWindow>();
}
