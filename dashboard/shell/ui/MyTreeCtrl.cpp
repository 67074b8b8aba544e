#include "dashboard/shell/ui/MyTreeCtrl.h"

#include "platform/ui/guarded_call.h"

namespace {
class ObjectData : public wxTreeItemData {
 public:
  explicit ObjectData(CPropertyArray* object) : m_object(object) {}
  CPropertyArray* m_object;
};
}  // namespace

CMyTreeCtrl::CMyTreeCtrl(wxWindow* parent, wxWindowID id, std::function<void()> on_delete)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_SINGLE | wxBORDER_NONE),
      m_onDelete(std::move(on_delete)) {
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_DELETE || event.GetModifiers() != wxMOD_NONE) {
      event.Skip();
      return;
    }
    pelmaris::ui::RunGuarded(m_onDelete);
  });
  Bind(wxEVT_TREE_SEL_CHANGING, &CMyTreeCtrl::OnSelectionChanging, this);
}

CPropertyArray* CMyTreeCtrl::GetItemObject(const wxTreeItemId& item) const {
  if (!item.IsOk()) return nullptr;
  const auto* data = static_cast<ObjectData*>(GetItemData(item));
  return data ? data->m_object : nullptr;
}

wxTreeItemId CMyTreeCtrl::AddObjectRoot(const wxString& text, CPropertyArray* object) {
  return AddRoot(text, -1, -1, new ObjectData(object));
}

wxTreeItemId CMyTreeCtrl::AppendObjectItem(const wxTreeItemId& parent, const wxString& text, CPropertyArray* object) {
  return AppendItem(parent, text, -1, -1, new ObjectData(object));
}

wxTreeItemId CMyTreeCtrl::InsertObjectItem(const wxTreeItemId& parent, const wxTreeItemId& previous, const wxString& text,
                                           CPropertyArray* object) {
  return InsertItem(parent, previous, text, -1, -1, new ObjectData(object));
}

wxTreeItemId CMyTreeCtrl::InsertObjectItemFirst(const wxTreeItemId& parent, const wxString& text, CPropertyArray* object) {
  return InsertItem(parent, 0, text, -1, -1, new ObjectData(object));
}

void CMyTreeCtrl::UnselectAll() {
  wxTreeCtrl::UnselectAll();
  SetWindowStyleFlag(GetWindowStyleFlag() | wxTR_MULTIPLE);
}

wxTreeItemId CMyTreeCtrl::GetSelection() const {
  if (HasFlag(wxTR_MULTIPLE)) return {};  // only while nothing is selected
  return wxTreeCtrl::GetSelection();
}

// A selection made in multiple-selection mode could take a range (Shift): it is refused and
// made again in single-selection mode.
void CMyTreeCtrl::OnSelectionChanging(wxTreeEvent& event) {
  if (!HasFlag(wxTR_MULTIPLE) || !event.GetItem().IsOk()) {
    event.Skip();
    return;
  }
  event.Veto();
  SetWindowStyleFlag(GetWindowStyleFlag() & ~wxTR_MULTIPLE);
  SelectItem(event.GetItem());
}
