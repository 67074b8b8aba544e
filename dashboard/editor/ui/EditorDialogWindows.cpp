/*
 * Shows the MDX query and HTML template dialogs as windows around logic objects that outlive them.
 * EditMdxQuery and EditHtmlTemplate fill a logic object, run it through the registered modal
 * runner and read the text back from it. Each window places its toolbar first, creates the editor
 * below it, restores the saved placement and then binds its events. The MDX window also fills a
 * cube tree, fetches deeper members on expansion and shares the splitter rectangle with its logic.
 * When an editor cannot be created, the constructor stops early and RunModal returns IDCANCEL
 * without showing anything.
 */
#include "dashboard/editor/ui/EditorDialogWindows.h"

#include <wx/artprov.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/dnd.h>

#include "platform/core/profile.h"
#include "platform/ui/clipboard_guard.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToMenuId;
using pelmaris::ui::ToWx;

namespace {

constexpr int kSplitterWidth = 6;

// The tree item's data: its unique name and whether it was expanded once.
class CCubeItemData : public wxTreeItemData {
 public:
  explicit CCubeItemData(CString data) : m_strData(std::move(data)) {}
  CString m_strData;
  bool m_bExpandedOnce = false;
};

// A flat toolbar: a 10-pixel gap, then buttons with their texts beside the images. The tools
// carry the commands as menu ids (wx ids stay below 0x7FFF).
wxToolBar* MakeToolBar(wxWindow* parent, std::initializer_list<std::tuple<UINT, const char*, wxArtID>> buttons) {
  auto* bar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT | wxTB_HORZ_LAYOUT | wxTB_NODIVIDER);
  bar->AddControl(new wxControl(bar, wxID_ANY, wxDefaultPosition, wxSize(10, 1), wxBORDER_NONE));
  for (const auto& [id, text, art] : buttons) {
    bar->AddTool(ToMenuId(id), text, wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16)));
  }
  bar->Realize();
  // Placed by hand (a dialog has no frame toolbar): its height is the realised best height.
  bar->SetSize(0, 0, parent->GetClientSize().x, bar->GetBestSize().y);
  // When wxWidgets is set to send update events to specified windows only, this style is what lets
  // the toolbar receive them and so enable or grey its tools.
  bar->SetExtraStyle(bar->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
  return bar;
}

std::vector<SRect> Displays() {
  std::vector<SRect> displays;
  for (unsigned idx = 0; idx < wxDisplay::GetCount(); ++idx) {
    const wxRect rect = wxDisplay(idx).GetGeometry();
    // GetRight is the last column inside the display, while SRect ends one past it: a display 1920
    // wide at 0 gives 1919 + 1 = 1920.
    displays.push_back({rect.x, rect.y, rect.GetRight() + 1, rect.GetBottom() + 1});
  }
  return displays;
}

// Escape and the close box end the dialog as Cancel, though it has no Cancel button.
void CloseOnEscape(wxDialog* dialog, std::function<void()> end) {
  // The char hook sees the key before the focused child does, so Escape works while the editor has
  // the focus. EndModal needs a running modal loop, hence the IsModal test; otherwise the event
  // takes its default course.
  dialog->Bind(wxEVT_CHAR_HOOK, [dialog, end](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && dialog->IsModal()) return end();
    event.Skip();
  });
  dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog, end](wxCloseEvent& event) {
    if (dialog->IsModal()) return end();
    event.Skip();
  });
}

SRect ToSRect(const wxRect& rect) { return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}; }

}  // namespace

// Must run before RunModal is called on either logic class. The window lives on the runner's stack
// and refers to the logic, which the caller keeps.
void RegisterEditorDialogWindows() {
  pelmaris::core::RegisterModalRunner<CMdxDlg>(std::function<int(CMdxDlg&)>([](CMdxDlg& logic) {
    CMdxDlgWindow window(pelmaris::ui::DialogParent(), logic);
    return window.RunModal();
  }));
  pelmaris::core::RegisterModalRunner<CHTMLDlg>(std::function<int(CHTMLDlg&)>([](CHTMLDlg& logic) {
    CHTMLDlgWindow window(pelmaris::ui::DialogParent(), logic);
    return window.RunModal();
  }));
}

// The modal result is ignored because the window hands its text back however it was closed. If the
// editor could not be created, m_strMDX is untouched and the query returns unchanged.
CString EditMdxQuery(const CString& cube_path, const CString& mdx) {
  CMdxDlg dlg(cube_path);
  dlg.m_strMDX = mdx;
  RunModal(dlg);
  return dlg.m_strMDX;
}

CString EditHtmlTemplate(const CString& html, CHTMLDlg::FolderReferenceCheck check) {
  CHTMLDlg dlg;
  dlg.m_strHTML = html;
  // Set before the dialog runs, since ClosingCheck calls it while the dialog is closing.
  dlg.m_checkFolderReferences = std::move(check);
  RunModal(dlg);
  return dlg.m_strHTML;
}

CMdxDlgWindow::CMdxDlgWindow(wxWindow* parent, CMdxDlg& logic)
    : wxDialog(parent, wxID_ANY, "MDX Query", wxDefaultPosition, wxSize(760, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_logic(logic) {
  m_pToolBar = MakeToolBar(this, {{ID_EDIT_COPY, "Copy", wxART_COPY}, {ID_EDIT_PASTE, "Paste", wxART_PASTE}});
  // The panes start one pixel below the toolbar, so its height has to be known before the tree,
  // splitter and editor are placed.
  m_logic.m_nPaneTop = m_pToolBar->GetSize().y + 1;
  const wxSize client = GetClientSize();
  m_pTree = new wxTreeCtrl(this, CMdxDlg::IDC_TREE, wxPoint(0, m_logic.m_nPaneTop), wxSize(220, client.y - m_logic.m_nPaneTop),
                           wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT);
  m_logic.m_rcSplitter = {220, m_logic.m_nPaneTop, 220 + kSplitterWidth, client.y};
  const wxRect editor_rect(220 + kSplitterWidth, m_logic.m_nPaneTop, client.x - 220 - kSplitterWidth, client.y - m_logic.m_nPaneTop);
  // Without an editor handle the rest of the setup is skipped; RunModal and LayoutPanes both test
  // for the handle.
  if (!m_editor.CreateInDialog(this, editor_rect)) return;
  m_editor.SetInitialText(m_logic.m_strMDX);
  FillTree();
  // The window gets its saved size before the splitter is restored, because the stored position is
  // checked against the width. No size handler is bound yet, so LayoutPanes is called by hand
  // afterwards.
  if (const auto saved = m_logic.SavedWindowRect(Displays())) SetSize(saved->left, saved->top, saved->Width(), saved->Height());
  m_logic.RestoreSplitter(GetSize().x);
  LayoutPanes();
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    LayoutPanes();
    event.Skip();
  });
  // Bound after FillTree, so the Expand calls made there do not reach OnExpanding.
  m_pTree->Bind(wxEVT_TREE_ITEM_EXPANDING, &CMdxDlgWindow::OnExpanding, this);
  m_pTree->Bind(wxEVT_TREE_BEGIN_DRAG, &CMdxDlgWindow::OnBeginDrag, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) Bind(type, &CMdxDlgWindow::OnMouse, this);
  // wxWidgets expects a window that captures the mouse to handle the loss of capture. The splitter
  // stays at the last accepted position.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_logic.m_bDragging = false; });
  CloseOnEscape(this, [this] { EndModal(wxID_CANCEL); });
  // Copy takes the unique name of the selected tree item, while Paste goes to the editor; the
  // enabling rules below follow the same split.
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { OnCopy(); }); }, ToMenuId(ID_EDIT_COPY));
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { m_editor.Core().OnCommand(ID_EDIT_PASTE); }); },
       ToMenuId(ID_EDIT_PASTE));
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_pTree->GetSelection().IsOk()); }, ToMenuId(ID_EDIT_COPY));
  // Update events arrive often and CanPasteText opens the clipboard, so the question goes through
  // the throttled check.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_canPaste.Answer()); }, ToMenuId(ID_EDIT_PASTE));
}

int CMdxDlgWindow::RunModal() {
  if (!m_editor.GetHandle()) return IDCANCEL;
  m_editor.SetFocus();
  const int result = ShowModal();
  // The window object still exists after ShowModal returns, so its text and rectangle can be read
  // here. This happens before the result is looked at, which keeps the text on Cancel too.
  m_logic.TakeEditorText(m_editor.Core());
  m_logic.SavePlacement(ToSRect(GetRect()));
  return result == wxID_OK ? IDOK : IDCANCEL;
}

// The root is hidden, so the cubes are the top level the user sees. They are expanded at once to
// show their dimensions.
void CMdxDlgWindow::FillTree() {
  m_pTree->DeleteAllItems();
  const wxTreeItemId root = m_pTree->AddRoot("");
  AddItems(root, m_logic.FillCubeTree());
  wxTreeItemIdValue cookie;
  for (wxTreeItemId cube = m_pTree->GetFirstChild(root, cookie); cube.IsOk(); cube = m_pTree->GetNextChild(root, cookie))
    m_pTree->Expand(cube);
}

// Adds a level and recurses into children already known. An item without children gets an expander
// if has_button is set, and opening it leads to OnExpanding. The tree control owns the item data
// and deletes it with the item.
void CMdxDlgWindow::AddItems(const wxTreeItemId& parent, const std::vector<SCubeTreeItem>& items) {
  for (const SCubeTreeItem& item : items) {
    const wxTreeItemId id = m_pTree->AppendItem(parent, ToWx(item.text), -1, -1, new CCubeItemData(item.data));
    if (item.bold) m_pTree->SetItemBold(id);
    if (!item.children.empty()) {
      AddItems(id, item.children);
    } else {
      m_pTree->SetItemHasChildren(id, item.has_button);
    }
  }
}

void CMdxDlgWindow::OnExpanding(wxTreeEvent& event) {
  const wxTreeItemId id = event.GetItem();
  auto* data = static_cast<CCubeItemData*>(m_pTree->GetItemData(id));
  const wxTreeItemId parent = m_pTree->GetItemParent(id);
  // The hidden root does not count as a parent: a cube yields false, a dimension such as [Time]
  // yields true.
  const bool has_parent = parent.IsOk() && parent != m_pTree->GetRootItem();
  if (!data || !CMdxDlg::NeedsExpansionQuery(data->m_strData, has_parent, data->m_bExpandedOnce)) return;
  // Marked before the query runs, so a failed or repeated expansion does not send it again.
  data->m_bExpandedOnce = true;
  pelmaris::ui::RunGuarded([&] {
    const auto children = m_logic.ExpandTreeItem(data->m_strData);
    // No value means the query failed and an empty list means no children. Either way the expander
    // goes, as it would open onto nothing.
    if (!children || children->empty()) {
      m_pTree->SetItemHasChildren(id, false);
      return;
    }
    AddItems(id, *children);
  });
}

// DoDragDrop returns when the drag is over, so the data object can live on the stack. The event is
// not allowed explicitly, which keeps the tree control from starting a drag of its own.
void CMdxDlgWindow::OnBeginDrag(wxTreeEvent& event) {
  auto* data = static_cast<CCubeItemData*>(m_pTree->GetItemData(event.GetItem()));
  if (!data) return;
  wxTextDataObject text(ToWx(data->m_strData));
  wxDropSource source(text, m_pTree);
  source.DoDragDrop(wxDrag_CopyOnly);
}

void CMdxDlgWindow::OnCopy() {
  const wxTreeItemId id = m_pTree->GetSelection();
  auto* data = id.IsOk() ? static_cast<CCubeItemData*>(m_pTree->GetItemData(id)) : nullptr;
  if (!data) return;
  pelmaris::ui::ClipboardGuard locker;
  // The clipboard takes ownership of the data object, so it is not deleted here.
  if (!!locker) wxTheClipboard->SetData(new wxTextDataObject(ToWx(data->m_strData)));
}

// The tree ends at bar.left and the editor begins at bar.right. The strip between them belongs to
// the dialog itself, which is how OnMouse gets the clicks on the splitter.
void CMdxDlgWindow::LayoutPanes() {
  if (!m_pTree || !m_editor.GetHandle()) return;
  const wxSize client = GetClientSize();
  const SRect& bar = m_logic.m_rcSplitter;
  const int top = m_logic.m_nPaneTop, bottom = client.y - m_logic.m_nBottomMargin;
  m_pToolBar->SetSize(0, 0, client.x, m_pToolBar->GetSize().y);
  m_pTree->SetSize(m_logic.m_nLeftMargin, top, bar.left - m_logic.m_nLeftMargin, bottom - top);
  m_editor.SetSize(bar.right, top, client.x - m_logic.m_nRightMargin - bar.right, bottom - top);
  m_pTree->Refresh();
  m_editor.Refresh(false);
}

void CMdxDlgWindow::OnMouse(wxMouseEvent& event) {
  const wxPoint at = event.GetPosition();
  const SRect& bar = m_logic.m_rcSplitter;
  const bool over_bar = at.x >= bar.left && at.x < bar.right && at.y >= bar.top;
  if (event.GetEventType() == wxEVT_LEFT_DOWN && over_bar) {
    // Capturing keeps motion events coming to the dialog when the pointer runs ahead of the bar
    // onto the tree or the editor.
    CaptureMouse();
    m_logic.m_bDragging = true;
  } else if (event.GetEventType() == wxEVT_LEFT_UP && m_logic.m_bDragging) {
    m_logic.m_bDragging = false;
    // The capture may already be gone, and releasing one that is not held trips an assertion in
    // wxWidgets.
    if (HasCapture()) ReleaseMouse();
  } else if (event.GetEventType() == wxEVT_MOTION && m_logic.m_bDragging) {
    // MoveSplitter refuses positions too near an edge; the panes are laid out again only when the
    // bar moved.
    if (m_logic.MoveSplitter(at.x, GetClientSize().x)) LayoutPanes();
  }
  SetCursor(wxCursor(over_bar || m_logic.m_bDragging ? wxCURSOR_SIZEWE : wxCURSOR_ARROW));
}

CHTMLDlgWindow::CHTMLDlgWindow(wxWindow* parent, CHTMLDlg& logic)
    : wxDialog(parent, wxID_ANY, "HTML Template", wxDefaultPosition, wxSize(760, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_logic(logic) {
  m_pToolBar = MakeToolBar(this, {{CHTMLDlg::ID_IMPORT, "Import", wxART_FILE_OPEN},
                                  {ID_EDIT_COPY, "Copy", wxART_COPY},
                                  {ID_EDIT_PASTE, "Paste", wxART_PASTE}});
  const wxSize client = GetClientSize();
  const int top = m_pToolBar->GetSize().y;
  if (!m_editor.CreateInDialog(this, wxRect(0, top, client.x, client.y - top))) return;
  m_editor.SetInitialText(m_logic.m_strHTML);
  using pelmaris::core::GetProfileInt;
  // A window on a display left of or above the main one has negative coordinates, so the mark for
  // a missing position is INT32_MIN. For width and height -1 will do, since a usable size is
  // positive.
  const int left = GetProfileInt(u"HtmlDialog", u"Left", INT32_MIN), top_saved = GetProfileInt(u"HtmlDialog", u"Top", INT32_MIN);
  const int width = GetProfileInt(u"HtmlDialog", u"Width", -1), height = GetProfileInt(u"HtmlDialog", u"Height", -1);
  const SRect saved{left, top_saved, left + width, top_saved + height};
  bool on_display = false;
  for (const SRect& display : Displays()) on_display = on_display || saved.Intersects(display);
  // The saved rectangle is used only when all four values are stored and part of it lies on a
  // display; otherwise the default size stays.
  if (left != INT32_MIN && top_saved != INT32_MIN && width > 0 && height > 0 && on_display) SetSize(left, top_saved, width, height);
  LayoutEditor();
  // The closing check asks its question while the dialog still shows.
  CloseOnEscape(this, [this] {
    // ClosingCheck stores the final text in m_strHTML, which EditHtmlTemplate returns, so it has
    // to come before EndModal.
    pelmaris::ui::RunGuarded([this] { m_logic.ClosingCheck(m_editor.Core()); });
    EndModal(wxID_CANCEL);
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    LayoutEditor();
    event.Skip();
  });
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { OnImport(); }); }, ToMenuId(CHTMLDlg::ID_IMPORT));
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { m_editor.Core().OnCommand(ID_EDIT_COPY); }); },
       ToMenuId(ID_EDIT_COPY));
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { m_editor.Core().OnCommand(ID_EDIT_PASTE); }); },
       ToMenuId(ID_EDIT_PASTE));
}

// Saves only the placement, under the keys the constructor reads. Unlike the MDX window, it does
// not collect the text here, because the closing handler has done so.
int CHTMLDlgWindow::RunModal() {
  if (!m_editor.GetHandle()) return IDCANCEL;
  m_editor.SetFocus();
  const int result = ShowModal();
  const wxRect rect = GetRect();
  pelmaris::core::WriteProfileInt(u"HtmlDialog", u"Left", rect.x);
  pelmaris::core::WriteProfileInt(u"HtmlDialog", u"Top", rect.y);
  pelmaris::core::WriteProfileInt(u"HtmlDialog", u"Width", rect.width);
  pelmaris::core::WriteProfileInt(u"HtmlDialog", u"Height", rect.height);
  return result == wxID_OK ? IDOK : IDCANCEL;
}

void CHTMLDlgWindow::OnImport() {
  pelmaris::ui::WindowedUiServices::FileRequest request;
  request.open = true;
  request.wildcard = "HTML files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*";
  const auto path = pelmaris::ui::CWinAppEx::Get()->GetUiServices().ChooseFile(request, this);
  // No path means the file chooser was cancelled, and the text stays as it is.
  if (!path) return;
  m_logic.Import(m_editor.Core(), ToCString(*path));
}

// The toolbar keeps its height and takes the full width; the editor gets the rest of the client
// area.
void CHTMLDlgWindow::LayoutEditor() {
  if (!m_editor.GetHandle()) return;
  const wxSize client = GetClientSize();
  const int top = m_pToolBar->GetSize().y;
  m_pToolBar->SetSize(0, 0, client.x, top);
  m_editor.SetSize(0, top, client.x, client.y - top);
  m_editor.Refresh(false);
}
