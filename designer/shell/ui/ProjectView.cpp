/*
 * Shows the document's dimensions, levels and measures as a tree and runs the commands that add,
 * edit, move, copy and delete them. Tree items carry plain pointers to objects that the document's
 * arrays own, so each change has to keep array and tree in step. Commands find their target
 * through the selected item and ask the document for its kind before casting the pointer.
 * Additions from a field arrive as messages with pointers in their parameters, which are looked up
 * in the document before use. BuildTree has to run first, since it creates the root and the
 * folders that the other methods refer to.
 */
#include "designer/shell/ui/ProjectView.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "designer/shell/CalculatedMemberDlg.h"
#include "designer/shell/CubeObjectBuilders.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/DimensionDlg.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/ProjectValidation.h"
#include "designer/shell/QueriesMenu.h"
#include "designer/shell/SelectFieldDlg.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/TimeDimensionDlg.h"
#include "designer/shell/TreeIds.h"
#include "designer/shell/ui/DesignerImages.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::AppendCommand;
using pelmaris::ui::ToWx;
namespace images = designer_images;

namespace {

// A cube named Sales gives "Cube: Sales"; one without a name gives plain "Cube".
CString RootText(CTarnwickDoc& doc) {
  const CString name = doc.GetCubeName();
  return name.IsEmpty() ? CString(u"Cube") : u"Cube: " + name;
}

// The date part a date field gives; empty when the user cancels.
CString AskDatePart(bool for_dimension) {
  CTimeDimensionDlg dialog(for_dimension);
  if (RunModal(dialog) != IDOK) return {};
  return dialog.m_datePartCode;
}

}  // namespace

CProjectView::CProjectView(wxWindow* parent, CTarnwickDoc* doc)
    : CView(parent, doc, kProjectViewClass), m_doc(*doc), m_wndTree(nullptr) {
  m_wndTree = new CDimensionsTreeCtrl(this, doc, this);
  m_wndTree->AssignImageList(images::MakeTreeImages());
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_wndTree, 1, wxEXPAND);
  SetSizer(sizer);
  m_wndTree->Bind(wxEVT_TREE_ITEM_COLLAPSING, &CProjectView::OnItemExpanding, this);
  m_wndTree->Bind(wxEVT_LEFT_DCLICK, &CProjectView::OnDoubleClick, this);
  // Coming back to the tree asks for the cube preview, but only if something changed. Skip lets
  // the tree do its own focus handling as well.
  m_wndTree->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    PostCubePreview(kPreviewIfChanged);
    event.Skip();
  });
  // The view has nothing to focus itself, so it passes the focus on to the tree, where the
  // accelerator keys make sense.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_wndTree->SetFocus(); });
  RegisterHandlers();
}

CProjectView::~CProjectView() = default;

void CProjectView::RegisterHandlers() {
  ON_MESSAGE(WM_TREE_CONTEXT_MENU, &CProjectView::OnTreeContextMenu);
  ON_MESSAGE(WM_ADD_DIMENSION_FROM_FIELD, &CProjectView::OnAddDimensionFromField);
  ON_MESSAGE(WM_ADD_LEVEL_FROM_FIELD, &CProjectView::OnAddLevelFromField);
  ON_MESSAGE(WM_ADD_MEASURE_FROM_FIELD, &CProjectView::OnAddMeasureFromField);
  ON_MESSAGE(WM_ADD_LEVEL_PROPERTY_FROM_FIELD, &CProjectView::OnAddLevelPropertyFromField);
  ON_MESSAGE(WM_ADD_CALCULATED_MEMBER, [this](WPARAM, LPARAM) -> LRESULT {
    OnNewCalculatedMember();
    return 0;
  });
  ON_MESSAGE(WM_EDIT_PROJECT_ITEM, &CProjectView::OnEditProjectItem);
  ON_COMMAND(ID_NEW_DIMENSION, &CProjectView::OnNewDimension);
  ON_COMMAND(ID_NEW_LEVEL, &CProjectView::OnNewLevel);
  // A selected level is enough for a new one: OnNewLevel then adds to that level's dimension.
  ON_UPDATE_COMMAND_UI(ID_NEW_LEVEL, [this](CCmdUI& cmd_ui) {
    const int kind = SelectedKind();
    cmd_ui.Enable(kind == kItemDimension || kind == kItemLevel);
  });
  ON_COMMAND(ID_NEW_CALCULATED_MEMBER, &CProjectView::OnNewCalculatedMember);
  ON_COMMAND(ID_ITEM_PROPERTIES, &CProjectView::OnProperties);
  ON_UPDATE_COMMAND_UI(ID_ITEM_PROPERTIES, [this](CCmdUI& cmd_ui) { cmd_ui.Enable(SelectedObject() != nullptr); });
  ON_COMMAND(ID_EDIT_DELETE_ITEM, &CProjectView::OnDelete);
  ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE_ITEM, [this](CCmdUI& cmd_ui) { cmd_ui.Enable(SelectedObject() != nullptr); });
  ON_COMMAND(ID_MOVE_LEVEL_UP, [this] { OnMoveLevel(-1); });
  ON_COMMAND(ID_MOVE_LEVEL_DOWN, [this] { OnMoveLevel(1); });
  // Enables a move only if the target index exists. With three levels, index 0 gives -1 for up
  // (disabled) and 1 for down (enabled). OnMoveLevel tests the same bounds again.
  const auto update_move = [this](CCmdUI& cmd_ui, int step) {
    bool enable = false;
    if (SelectedKind() == kItemLevel) {
      const auto* level = static_cast<const CLevel*>(SelectedObject());
      const int index = level->m_pDimension->m_arrLevels.IndexOf(level);
      enable = index + step >= 0 && index + step < level->m_pDimension->m_arrLevels.GetSize();
    }
    cmd_ui.Enable(enable);
  };
  ON_UPDATE_COMMAND_UI(ID_MOVE_LEVEL_UP, [update_move](CCmdUI& cmd_ui) { update_move(cmd_ui, -1); });
  ON_UPDATE_COMMAND_UI(ID_MOVE_LEVEL_DOWN, [update_move](CCmdUI& cmd_ui) { update_move(cmd_ui, 1); });
  ON_COMMAND(ID_EDIT_COPY, &CProjectView::OnCopy);
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, [this](CCmdUI& cmd_ui) {
    // The cast is made before the kind is known, but the pointer is read only after SelectedKind()
    // has confirmed a measure, so the order of the two conditions matters.
    const auto* measure = static_cast<const CMeasure*>(SelectedObject());
    cmd_ui.Enable(SelectedKind() == kItemMeasure && measure->m_nKind == kMeasureStored);
  });
}

const pelmaris::ui::AcceleratorTable& CProjectView::GetAccelerators() const {
  static const pelmaris::ui::AcceleratorTable table{{wxMOD_CONTROL, 'C', ID_EDIT_COPY},
                                                    {0, WXK_DELETE, ID_EDIT_DELETE_ITEM},
                                                    {0, WXK_F2, ID_ITEM_PROPERTIES}};
  return table;
}

// Posted rather than called, so the preview is worked out after the current handler has returned.
// A document with neither dimensions nor measures has nothing to preview and posts nothing; one of
// either is enough.
void CProjectView::PostCubePreview(LPARAM force) {
  if (m_doc.m_arrDimensions.GetSize() == 0 && m_doc.m_arrMeasures.GetSize() == 0) return;
  m_doc.GetContentsViewWnd().PostMessage(WM_UPDATE_PREVIEW, kPreviewCube, force);
}

void CProjectView::OnInitialUpdate() {
  BuildTree();
  PostCubePreview(kPreviewForce);
}

// Rebuilds the whole tree from the document. Every earlier item id becomes invalid, including the
// root and folder ids, which are assigned anew here.
void CProjectView::BuildTree() {
  CDimensionsTreeCtrl& tree = *m_wndTree;
  tree.DeleteAllItems();
  m_hRoot = tree.AddRoot(ToWx(RootText(m_doc)), images::kCube, images::kCube);
  const auto folder = [&tree, this](const char16_t* text) {
    const wxTreeItemId item = tree.AppendItem(m_hRoot, ToWx(CString(text)), images::kFolderClosed);
    tree.SetItemImage(item, images::kFolderOpen, wxTreeItemIcon_Expanded);
    return item;
  };
  tree.m_hDimensions = folder(u"Dimensions");
  tree.m_hMeasures = folder(u"Measures");
  tree.m_hCalculatedMembers = folder(u"Calculated Members");
  // This sorts the document's own arrays, not a copy, and must come before the loops so that items
  // are appended in the sorted order.
  m_doc.SortDimensions();
  m_doc.SortMeasures();
  for (const auto& dimension : m_doc.m_arrDimensions) {
    const wxTreeItemId item = tree.AppendObject(tree.m_hDimensions, dimension->m_strName,
                                                CDimensionsTreeCtrl::DimensionImage(*dimension), dimension.get());
    for (const auto& level : dimension->m_arrLevels) tree.AppendLevelItem(item, *level);
  }
  for (const auto& measure : m_doc.m_arrMeasures) {
    // Stored measures and calculated members share one array; m_nKind decides which folder shows
    // them.
    const bool stored = measure->m_nKind == kMeasureStored;
    tree.AppendObject(stored ? tree.m_hMeasures : tree.m_hCalculatedMembers, measure->GetCaption(),
                      stored ? images::kMeasure : images::kCalculatedMember, measure.get());
  }
  // An empty folder is opened too, so that what is added to it later shows at once.
  for (const wxTreeItemId& item : {m_hRoot, tree.m_hDimensions, tree.m_hMeasures, tree.m_hCalculatedMembers}) {
    // Marked as having children first, since an item without any would otherwise not expand.
    tree.SetItemHasChildren(item, true);
    tree.Expand(item);
  }
}

void CProjectView::OnUpdate(CCmdTarget*, LPARAM hint, void* hint_object) {
  if (hint == HINT_SELECT_ITEM) FindAndSelectItem(m_hRoot, hint_object);
  // The hint can arrive before BuildTree has made a root, hence the check.
  if (hint == HINT_PATH_CHANGED && m_hRoot.IsOk()) {
    m_wndTree->SetItemText(m_hRoot, ToWx(u"Cube: " + m_doc.GetCubeName()));
  }
}

// Searches from start downwards for the item carrying this object. If there is none, the selection
// stays as it is and the result is false.
bool CProjectView::FindAndSelectItem(const wxTreeItemId& start, const void* object) {
  const wxTreeItemId item = m_wndTree->FindItem(start, object);
  if (!item.IsOk()) return false;
  m_wndTree->SelectItem(item);
  m_wndTree->EnsureVisible(item);
  return true;
}

void* CProjectView::SelectedObject() const { return m_wndTree->GetObject(m_wndTree->GetSelection()); }

// An item without an object counts as kItemOther, and the document is not asked about a null
// pointer. Callers rely on this check before they cast SelectedObject().
int CProjectView::SelectedKind() const {
  const void* object = SelectedObject();
  return object ? m_doc.ClassifyItem(object) : kItemOther;
}

// Tells whether the field still belongs to a table of one of the queries. Field pointers come out
// of posted messages and may have outlived their field by the time they are handled, so the
// handlers ask this before they use one.
bool CProjectView::OwnsField(const CField* field) const {
  if (!field) return false;
  for (const auto& query : m_doc.m_arrQueries) {
    for (const auto& table : query->m_arrTables) {
      if (table->IndexOfField(field) >= 0) return true;
    }
  }
  return false;
}

// Bound to the collapsing event: the veto keeps the cube's root open, while all other items close
// as usual.
void CProjectView::OnItemExpanding(wxTreeEvent& event) {
  if (event.GetItem() == m_hRoot) event.Veto();
}

// Levels and measures open their dialog; a dimension only opens or closes. The press before
// the double click has made the item under the pointer the caret item.
void CProjectView::OnDoubleClick(wxMouseEvent& event) {
  const int kind = SelectedKind();
  if (kind != kItemLevel && kind != kItemMeasure) {
    // Skip hands the click on to the tree, whose default action opens or closes the item.
    event.Skip();
    return;
  }
  pelmaris::ui::RunGuarded([this] { OnProperties(); });
}

LRESULT CProjectView::OnTreeContextMenu(WPARAM, LPARAM) {
  wxMenu menu;
  AppendCommand(menu, ID_ITEM_PROPERTIES, "&Properties");
  menu.AppendSeparator();
  AppendCommand(menu, ID_NEW_DIMENSION, "New Dimension");
  AppendCommand(menu, ID_NEW_LEVEL, "New Level");
  AppendCommand(menu, ID_NEW_MEASURE, "New Measure");
  AppendCommand(menu, ID_NEW_CALCULATED_MEMBER, "New Calculated Member");
  menu.AppendSeparator();
  AppendCommand(menu, ID_MOVE_LEVEL_UP, "Move Level Up");
  AppendCommand(menu, ID_MOVE_LEVEL_DOWN, "Move Level Down");
  menu.AppendSeparator();
  AppendCommand(menu, ID_EDIT_DELETE_ITEM, "&Delete");
  // The menu opens at the pointer if that is over the tree. Otherwise, as when it is called from
  // the keyboard, it opens below the selected item, or near the top left corner if nothing is
  // selected or the item is scrolled out of sight.
  wxPoint at = m_wndTree->ScreenToClient(wxGetMousePosition());
  if (!m_wndTree->GetClientRect().Contains(at)) {
    wxRect rect;
    const wxTreeItemId selected = m_wndTree->GetSelection();
    at = selected.IsOk() && m_wndTree->GetBoundingRect(selected, rect, true) ? rect.GetBottomLeft() : wxPoint(5, 5);
  }
  m_wndTree->PopupMenu(&menu, at);
  return 0;
}

LRESULT CProjectView::OnAddDimensionFromField(WPARAM w_param, LPARAM) {
  auto* field = reinterpret_cast<CField*>(w_param);
  // A message whose field is no longer in the document is dropped without a word.
  if (!OwnsField(field)) return 0;
  if (field->GetTypeClass() != kTypeClassDate) {
    m_wndTree->AddDimensionFromField(*field);
    return 0;
  }
  const CString keyword = AskDatePart(true);
  // The date part dialog ran its own event loop, during which the document could change, so the
  // field is looked up a second time. An empty keyword means the user cancelled.
  if (!keyword.IsEmpty() && OwnsField(field)) m_wndTree->AddTimeDimensionFromField(*field, keyword);
  return 0;
}

LRESULT CProjectView::OnAddLevelFromField(WPARAM w_param, LPARAM l_param) {
  auto* field = reinterpret_cast<CField*>(w_param);
  auto* dimension = reinterpret_cast<CDimension*>(l_param);
  // w_param carries the field and l_param the dimension that receives the level; both must still
  // be known to the document.
  if (!OwnsField(field) || m_doc.ClassifyItem(dimension) != kItemDimension) return 0;
  const wxTreeItemId item = m_wndTree->FindItem(m_wndTree->m_hDimensions, dimension);
  if (item.IsOk() && field->GetTypeClass() == kTypeClassDate) {
    const CString keyword = AskDatePart(false);
    if (!keyword.IsEmpty() && m_doc.ClassifyItem(dimension) == kItemDimension) {
      m_wndTree->AddTimeLevel(item, *dimension, *field, keyword);
    }
  } else if (item.IsOk()) {
    m_wndTree->AddLevelFromField(item, *dimension, *field);
  }
  m_doc.SetChanged(true);
  return 0;
}

LRESULT CProjectView::OnAddMeasureFromField(WPARAM w_param, LPARAM l_param) {
  auto* field = reinterpret_cast<CField*>(w_param);
  // Here l_param is a plain number passed on to the tree, not a pointer.
  if (OwnsField(field)) m_wndTree->AddMeasureFromField(*field, static_cast<int>(l_param));
  return 0;
}

// Adds the property to the level in the document only; no tree item is made for it here.
LRESULT CProjectView::OnAddLevelPropertyFromField(WPARAM w_param, LPARAM l_param) {
  auto* field = reinterpret_cast<CField*>(w_param);
  auto* level = reinterpret_cast<CLevel*>(l_param);
  if (!OwnsField(field) || m_doc.ClassifyItem(level) != kItemLevel) return 0;
  BuildLevelPropertyFromField(m_doc, *level, *field);
  return 0;
}

// w_param is the address of the object to edit. It has to be selected first because OnProperties
// works on the selection; zero, or an address no item carries, opens nothing.
LRESULT CProjectView::OnEditProjectItem(WPARAM w_param, LPARAM) {
  if (w_param && FindAndSelectItem(m_hRoot, reinterpret_cast<void*>(w_param))) OnProperties();
  return 0;
}

// Only picks the field. The rest is left to the handler of the posted message, so the menu command
// and other senders share the same checks and the same date part question. A null field ends the
// command.
void CProjectView::OnNewDimension() {
  if (CField* field = PickField(m_doc)) {
    GetWndRef().PostMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  }
}

void CProjectView::OnNewLevel() {
  const int kind = SelectedKind();
  if (kind != kItemDimension && kind != kItemLevel) return;
  // The dimension is settled before the field dialog opens. The selection is either the dimension
  // itself or one of its levels, which leads to it through m_pDimension.
  CDimension* dimension = kind == kItemDimension ? static_cast<CDimension*>(SelectedObject())
                                                 : static_cast<CLevel*>(SelectedObject())->m_pDimension;
  if (CField* field = PickField(m_doc)) {
    GetWndRef().PostMessage(WM_ADD_LEVEL_FROM_FIELD, reinterpret_cast<WPARAM>(field),
                            reinterpret_cast<LPARAM>(dimension));
  }
}

// A new member keeps the number format typed in its dialog, as editing one does.
void CProjectView::OnNewCalculatedMember() {
  if (m_doc.m_arrMeasures.GetSize() == 0) {
    AfxMessageBox(u"Calculated Members are based on Measures.\n\nPlease add a Measure to your project first.", MB_OK);
    // The user has already seen the message; the exception just ends the command before the dialog
    // opens.
    throw CUserException();
  }
  CCalculatedMemberDlg dialog(nullptr);
  dialog.m_pDoc = &m_doc;
  if (RunModal(dialog) != IDOK) return;
  // The member is completed before it joins the document, so a half-filled one is never in the
  // array.
  auto measure = std::make_unique<CMeasure>(kMeasureCalculated, &m_doc, dialog.m_name);
  measure->SetExpression(kCalculatedMemberKey, dialog.m_formula);
  measure->m_strFormat = WriteNumberFormat(dialog.m_digits, dialog.m_thousandsSeparator);
  // The array takes over ownership and Add returns the new index, through which the plain pointer
  // for the tree item is fetched.
  CMeasure* added = m_doc.m_arrMeasures[m_doc.m_arrMeasures.Add(std::move(measure))];
  const wxTreeItemId item =
      m_wndTree->AppendObject(m_wndTree->m_hCalculatedMembers, added->GetCaption(), images::kCalculatedMember, added);
  m_wndTree->SelectItem(item);
  m_wndTree->EnsureVisible(item);
  m_doc.SetChanged(true);
}

// Opens the dialog that fits the selected object. The two parameters matter for levels only: they
// let ValidateBeforeBuild open a level with its check running and a given property shown.
void CProjectView::EditProjectItem(bool check_at_once, CLevelProperty* property) {
  const wxTreeItemId item = m_wndTree->GetSelection();
  void* object = m_wndTree->GetObject(item);
  if (!object) return;
  switch (m_doc.ClassifyItem(object)) {
    case kItemDimension: return EditDimension(item, *static_cast<CDimension*>(object));
    case kItemLevel: return EditLevel(item, *static_cast<CLevel*>(object), check_at_once, property);
    case kItemMeasure: {
      auto& measure = *static_cast<CMeasure*>(object);
      if (measure.m_nKind == kMeasureStored) return EditMeasure(item, measure);
      return EditCalculatedMember(item, measure);
    }
    default: return;
  }
}

// The pattern of all four Edit methods: load the dialog from the object, run it, and only on OK
// store back and refresh the item. Cancel returns before the store.
void CProjectView::EditDimension(const wxTreeItemId& item, CDimension& dimension) {
  CDimensionDlg dialog(&dimension, &m_doc);
  dialog.LoadFromDimension();
  if (RunModal(dialog) != IDOK) return;
  dialog.StoreToDimension();
  m_wndTree->SetItemText(item, ToWx(dimension.m_strName));
  // The image depends on the dimension, which the dialog may have changed. The tree keeps separate
  // images for normal and selected items, so both are set.
  m_wndTree->SetItemImage(item, CDimensionsTreeCtrl::DimensionImage(dimension), wxTreeItemIcon_Normal);
  m_wndTree->SetItemImage(item, CDimensionsTreeCtrl::DimensionImage(dimension), wxTreeItemIcon_Selected);
}

void CProjectView::EditLevel(const wxTreeItemId& item, CLevel& level, bool check_at_once, CLevelProperty* property) {
  CDimensionLevelDlg dialog(&m_doc, &level, level.m_pDimension);
  // Both settings have to be in place before RunModal, which returns only when the dialog has
  // closed.
  dialog.m_autoCheck = check_at_once;
  dialog.m_pOpenProperty = property;
  dialog.LoadFromLevel();
  if (RunModal(dialog) != IDOK) return;
  dialog.StoreToLevel();
  m_wndTree->SetItemText(item, ToWx(level.m_strName));
}

void CProjectView::EditMeasure(const wxTreeItemId& item, CMeasure& measure) {
  CMeasureDlg dialog(&measure);
  dialog.m_pDoc = &m_doc;
  dialog.LoadFromMeasure();
  if (RunModal(dialog) != IDOK) return;
  dialog.StoreToMeasure();
  // The caption is read after the store, so that it reflects the edited measure.
  m_wndTree->SetItemText(item, ToWx(measure.GetCaption()));
}

void CProjectView::EditCalculatedMember(const wxTreeItemId& item, CMeasure& measure) {
  CCalculatedMemberDlg dialog(&measure);
  dialog.m_pDoc = &m_doc;
  dialog.LoadFromMeasure();
  if (RunModal(dialog) != IDOK) return;
  dialog.StoreToMeasure();
  m_wndTree->SetItemText(item, ToWx(measure.GetCaption()));
}

void CProjectView::OnDelete() {
  const wxTreeItemId item = m_wndTree->GetSelection();
  if (!item.IsOk()) return;
  if (AfxMessageBox(u"Are you sure you want to delete this item ?", MB_YESNO) != IDYES) return;
  void* object = m_wndTree->GetObject(item);
  const int kind = object ? m_doc.ClassifyItem(object) : kItemOther;
  if (kind == kItemDimension) {
    // In each branch the tree item goes first, while its object still exists; RemoveAt then drops
    // the object from the array that owns it, after which the pointer must not be used.
    m_wndTree->Delete(item);
    m_doc.m_arrDimensions.RemoveAt(m_doc.m_arrDimensions.IndexOf(static_cast<CDimension*>(object)));
  } else if (kind == kItemLevel) {
    auto* level = static_cast<CLevel*>(object);
    // The parent is fetched before the item is deleted, as the id is useless afterwards. It is
    // needed to renumber the images of the remaining levels.
    const wxTreeItemId parent = m_wndTree->GetItemParent(item);
    m_wndTree->Delete(item);
    level->m_pDimension->m_arrLevels.RemoveAt(level->m_pDimension->m_arrLevels.IndexOf(level));
    m_wndTree->RenumberLevelImages(parent);
  } else if (kind == kItemMeasure) {
    m_wndTree->Delete(item);
    m_doc.m_arrMeasures.RemoveAt(m_doc.m_arrMeasures.IndexOf(static_cast<CMeasure*>(object)));
  }
  if (kind != kItemOther) m_doc.SetChanged(true);
  m_doc.UpdateAllViews(this, HINT_NEW_CURRENT_QUERY);
}

void CProjectView::OnMoveLevel(int step) {
  m_doc.SetChanged(true);
  if (SelectedKind() != kItemLevel) return;
  auto* level = static_cast<CLevel*>(SelectedObject());
  auto& levels = level->m_pDimension->m_arrLevels;
  const int index = levels.IndexOf(level);
  if (index + step < 0 || index + step >= levels.GetSize()) return;
  // The removed owner is held in a local, which keeps the level alive between the two steps. The
  // target index fits both directions: moving A down in A, B, C leaves B, C, and inserting at 1
  // gives B, A, C.
  auto moving = levels.RemoveAt(index);
  levels.InsertAt(index + step, std::move(moving));
  const wxTreeItemId item = m_wndTree->GetSelection();
  const wxTreeItemId parent = m_wndTree->GetItemParent(item);
  m_wndTree->Delete(item);
  // The old item is already gone, so the same index is right in the tree too. Image 0 is only a
  // placeholder until RenumberLevelImages sets the images by position.
  const wxTreeItemId moved = m_wndTree->InsertObject(parent, index + step, level->m_strName, 0, level);
  m_wndTree->RenumberLevelImages(parent);
  m_wndTree->SelectItem(moved);
}

void CProjectView::OnCopy() {
  if (SelectedKind() != kItemMeasure) return;
  const auto* measure = static_cast<const CMeasure*>(SelectedObject());
  if (measure->m_nKind != kMeasureStored) return;
  // A measure with the caption Total is copied as "{Total}".
  pelmaris::core::UiServices::Current().SetClipboardText(u"{" + measure->GetCaption() + u"}");
}

void CProjectView::ValidateBeforeBuild() {
  std::vector<CDimension*> dimensions;
  // The dimensions are taken from the tree, so they are checked in the order the user sees.
  for (const wxTreeItemId& item : m_wndTree->Children(m_wndTree->m_hDimensions)) {
    dimensions.push_back(static_cast<CDimension*>(m_wndTree->GetObject(item)));
  }
  ValidateProject(m_doc, dimensions, ScriptHostExpressionCheck(m_doc), [this](const CValidationFailure& failure) {
    // The dialog shows the current query's expressions: the failing query becomes current.
    if (failure.queryIndex >= 0 && failure.queryIndex != m_doc.m_nCurrentQuery) {
      if (const auto id = QueryMenuId(failure.queryIndex)) SelectQuery(m_doc, *id, nullptr);
    }
    // Selecting has to come before EditProjectItem, which edits whatever is selected.
    FindAndSelectItem(m_hRoot, failure.level);
    EditProjectItem(true, failure.property);
  });
}
