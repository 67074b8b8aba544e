#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "browser/document/RefreshWorkbooksDlg.h"
#include "browser/views/ui/DialogWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/list_cell_width.h"
#include "platform/ui/wx_text.h"

namespace {

class CRefreshWorkbooksDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CRefreshWorkbooksDlgWindow(wxWindow* parent, CRefreshWorkbooksDlg& logic)
      : DialogWindow(parent, logic, "Refresh Excel workbooks"), m_logic(logic) {
    auto* note = new wxStaticText(this, wxID_ANY,
                                  "Cubes are not automatically refreshed in Excel. You need to use this tool to refresh "
                                  "workbooks when cubes change.");
    note->Wrap(640);
    m_wndQuick = new wxCheckBox(this, CRefreshWorkbooksDlg::IDC_QUICK_REFRESH, "no need to refresh field list (faster)");
    m_wndList = new wxListCtrl(this, CRefreshWorkbooksDlg::IDC_LIST, wxDefaultPosition, wxSize(520, 240),
                               wxLC_REPORT | wxLC_NO_HEADER);
    m_wndList->InsertColumn(0, "path");
    auto* refresh = new wxButton(this, CRefreshWorkbooksDlg::IDC_REFRESH_ALL, "Refresh All");
    auto* add = new wxButton(this, CRefreshWorkbooksDlg::IDC_ADD, "Add...");
    auto* remove = new wxButton(this, CRefreshWorkbooksDlg::IDC_REMOVE, "Remove");
    refresh->SetDefault();
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* button : {refresh, add, remove}) buttons->Add(button, 0, wxBOTTOM | wxEXPAND, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_wndList, 1, wxEXPAND | wxRIGHT, 8);
    row->Add(buttons, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(note, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_wndQuick, 0, wxALL, 10);
    sizer->Add(row, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
    SetSizerAndFit(sizer);
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnAdd(); }); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnRemove(); }); });
    refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      TransferOut();
      CallLogic([this] { m_logic.OnRefreshAll(); });
    });
    for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED}) {
      m_wndList->Bind(type, [this](wxListEvent& event) {
        if (m_filling) return;
        m_logic.SetSelected(static_cast<int>(event.GetIndex()),
                            m_wndList->GetItemState(event.GetIndex(), wxLIST_STATE_SELECTED) != 0);
      });
    }
  }

 private:
  void TransferIn() override { m_wndQuick->SetValue(m_logic.m_bQuickRefresh); }
  void TransferOut() override { m_logic.m_bQuickRefresh = m_wndQuick->GetValue(); }

  void RefreshFromLogic() override {
    m_filling = true;
    m_wndList->DeleteAllItems();
    for (std::size_t item_idx = 0; item_idx < m_logic.m_Items.size(); ++item_idx) {
      const long index = m_wndList->InsertItem(static_cast<long>(item_idx), pelmaris::ui::ToWx(m_logic.m_Items[item_idx]));
      if (m_logic.m_Selected[item_idx]) m_wndList->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // The paths' column fills the list, and widens (the list scrolls) only for a longer path.
    int width = m_wndList->GetClientSize().x;
    for (const CString& path : m_logic.m_Items) {
      width = std::max(width, pelmaris::ui::ListCellWidth(*m_wndList, pelmaris::ui::ToWx(path)));
    }
    m_wndList->SetColumnWidth(0, width);
    m_filling = false;
  }

  CRefreshWorkbooksDlg& m_logic;
  wxListCtrl* m_wndList;
  wxCheckBox* m_wndQuick;
  bool m_filling = false;
};

}  // namespace

void RegisterRefreshWorkbooksWindow() {
  pelmaris::ui::RegisterDialogWindow<CRefreshWorkbooksDlg, CRefreshWorkbooksDlgWindow>();
}
