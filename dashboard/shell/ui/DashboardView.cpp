/*
 * Keeps the report tree, the property grid and the document in step. OnUpdate rebuilds the tree
 * from the document, and OnSelChanged then makes the selected object the shown item, refills the
 * grid and updates the other views. Edits run the other way: OnPropertyChanged reads the value out
 * of the grid item, passes it to the model and posts the follow-up work that must wait for the
 * event to end. Grid items carry their CMyProperty as client data, which ties edits and dependency
 * rules to the right item.
 */
#include "dashboard/shell/ui/DashboardView.h"

#include <algorithm>

#include <wx/propgrid/advprops.h>
#include <wx/settings.h>

#include "dashboard/engine/PropertyValues.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/shell/DocumentDialogCommands.h"
#include "dashboard/shell/ReportTreeLogic.h"
#include "dashboard/shell/ui/ColorPaletteProperty.h"
#include "dashboard/shell/ui/ColorProperty.h"
#include "dashboard/shell/ui/HTMLProperty.h"
#include "dashboard/shell/ui/MDXProperty.h"
#include "platform/core/ui_services.h"
#include "platform/ui/color_ref.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

// The room the values keep right of the labels, and the narrowest the tree and the grid are laid
// out: labels and values.
constexpr int kValueRoom = 60;
// That is 120 pixels. In a grid with that much client width, FitLabelColumn's middle and its
// rightmost allowed position are both 60.
constexpr int kMinControlWidth = 2 * kValueRoom;

wxFont ToWxFont(const FontDescription& font) {
  return wxFont(wxFontInfo(font.points).FaceName(ToWx(font.face)).Italic(font.italic).Weight(font.weight));
}

FontDescription FromWxFont(const wxFont& font) {
  FontDescription description;
  description.face = ToCString(font.GetFaceName());
  description.points = font.GetPointSize();
  description.italic = font.GetStyle() == wxFONTSTYLE_ITALIC;
  description.weight = font.GetNumericWeight();
  return description;
}

wxPGChoices ToChoices(const CStringArray& options) {
  wxPGChoices choices;
  for (const CString& option : options) choices.Add(ToWx(option));
  return choices;
}

wxPGProperty* MakeChoiceItem(const GridItem& item, const wxString& name) {
  wxPGChoices choices = ToChoices(item.options);
  auto* property = new wxEnumProperty(ToWx(item.label), name, choices);
  // Index gives a negative result for a text that is not among the options. The item then shows no
  // choice at all instead of a wrong one, and ReadGridValue reads that state back as an empty
  // string.
  const int index = property->GetChoices().Index(ToWx(item.text));
  if (index >= 0) {
    property->SetChoiceSelection(index);
  } else {
    property->SetValueToUnspecified();
  }
  return property;
}

wxPGProperty* MakeGridProperty(const GridItem& item, const CDashboardServices& services) {
  const wxString label = ToWx(item.label);
  const wxString name = ToWx(item.property->m_strName);
  // The class created here decides what kind of variant the item holds later, so a change to a
  // case must be matched in ReadGridValue, which picks its conversion by the property's type.
  switch (item.kind) {
    case GridItemKind::CubeFile: {
      auto* property = new wxFileProperty(label, name, ToWx(item.text));
      property->SetAttribute(wxPG_FILE_WILDCARD, "Cube Files(*.cub)|*.cub|All Files(*.*)|*.*");
      property->SetAttribute(wxPG_FILE_SHOW_FULL_PATH, true);
      return property;
    }
    case GridItemKind::Mdx: return new CMDXProperty(item.text, item.property, services);
    case GridItemKind::HtmlTemplate: return new CHTMLProperty(item.text, item.property, services);
    case GridItemKind::Font: return new wxFontProperty(label, name, ToWxFont(item.font));
    case GridItemKind::EditableChoice: {
      wxPGChoices choices = ToChoices(item.options);
      return new wxEditEnumProperty(label, name, choices, ToWx(item.text));
    }
    case GridItemKind::Colour:
      return new CColorProperty(label, name, pelmaris::ui::FromColorRef(static_cast<std::uint32_t>(item.number)));
    case GridItemKind::Choice: return MakeChoiceItem(item, name);
    case GridItemKind::Integer: {
      auto* property = new wxIntProperty(label, name, item.number);
      // wxPGEditor_SpinCtrl exists only after wxPropertyGrid::RegisterAdditionalEditors, which
      // InstallDashboardWindows calls before the first window.
      property->SetEditor(wxPGEditor_SpinCtrl);
      property->SetAttribute(wxPG_ATTR_MIN, 0);
      property->SetAttribute(wxPG_ATTR_MAX, kMaxIntegerValue);
      return property;
    }
    case GridItemKind::Boolean: return new wxBoolProperty(label, name, item.flag);
    case GridItemKind::ColorPalette: return new CColorPaletteProperty(item.text, item.property, services);
    // Plain text, like a kind without a case of its own, gets the string property below the
    // switch.
    case GridItemKind::Text: break;
  }
  return new wxStringProperty(label, name, ToWx(item.text));
}

wxColour ColourOf(const wxVariant& value) {
  // A colour item's variant holds either a bare wxColour or a wxColourPropertyValue, which adds a
  // colour type to the colour. Each needs its own extraction, so the type name is checked first.
  if (value.GetType() == "wxColour") {
    wxColour colour;
    colour << value;
    return colour;
  }
  wxColourPropertyValue system_value;
  system_value << value;
  return system_value.m_colour;
}

GridValue ReadGridValue(wxPGProperty& item, const CMyProperty& property) {
  // The type of the result follows the property: a font description, a colour number, a long, a
  // bool or a text. The model receives it as one GridValue.
  switch (property.m_nType) {
    case kPropFont: {
      wxFont font;
      font << item.GetValue();
      return FromWxFont(font);
    }
    case kPropColor: return pelmaris::ui::ToColorRef(ColourOf(item.GetValue()));
    case kPropInteger: return item.GetValue().GetLong();
    case kPropBoolean: return item.GetValue().GetBool();
    case kPropBackgroundType:
    case kPropGradientType:
    case kPropReportType:
    case kPropOrientation:
    // Unspecified is what MakeChoiceItem sets for a text outside the options; it comes back as an
    // empty text.
    case kPropPortletPosition: return item.IsValueUnspecified() ? CString() : ToCString(item.GetValueAsString());
    // A pick from the list comes back as its position, typed text as itself: both read as text.
    case kPropHtmlFontFace:
    case kPropFontWeight: return ToCString(item.GetValueAsString());
    default: return ToCString(item.GetValue().GetString());
  }
}

}  // namespace

CDashboardView::CDashboardView(wxWindow* parent, CDashboardDoc* document) : CView(parent, document, "CDashboardView") {
  // The one-pixel gap between tree and grid shows this colour.
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
  // The tree and the grid are children of this view, and wxWidgets destroys them with it; the
  // members only point to them.
  m_wndTree = new CMyTreeCtrl(this, IDC_REPORT_TREE, [this] { OnDeleteReport(); });
  m_wndPropList = new wxPropertyGridManager(this, IDC_PROPERTY_GRID, wxDefaultPosition, wxDefaultSize,
                                            wxPG_SPLITTER_AUTO_CENTER | wxPGMAN_DEFAULT_STYLE);
  m_wndPropList->SetExtraStyle(wxPG_EX_HELP_AS_TOOLTIPS);
  m_wndPropList->AddPage();
  m_wndPropList->ShowHeader(true);
  m_wndPropList->SetColumnTitle(0, "Property");
  m_wndPropList->SetColumnTitle(1, "Value");

  m_wndTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) {
    // Rebuilding the tree fires this event too. Those changes are skipped here, and the code that
    // made them calls OnSelChanged itself where it is needed.
    if (!m_bRebuilding) pelmaris::ui::RunGuarded([this] { OnSelChanged(); });
  });
  m_wndTree->Bind(wxEVT_RIGHT_DOWN, &CDashboardView::OnTreeRightClick, this);
  m_wndPropList->Bind(wxEVT_PG_CHANGED, &CDashboardView::OnPropertyChanged, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // Skip lets the remaining size handling run as well.
    event.Skip();
    LayoutControls(event.GetSize().x, event.GetSize().y);
  });

  ON_COMMAND(ID_DELETE_REPORT, &CDashboardView::OnDeleteReport);
  ON_COMMAND(ID_MOVE_REPORT_UP, &CDashboardView::OnMoveReportUp);
  ON_COMMAND(ID_MOVE_REPORT_DOWN, &CDashboardView::OnMoveReportDown);
  ON_UPDATE_COMMAND_UI(ID_DELETE_REPORT, [this](CCmdUI& cmd_ui) {
    // A null object and the dashboard itself both leave Delete disabled, so the command is offered
    // for reports only.
    const CPropertyArray* object = SelectedObject();
    cmd_ui.Enable(object && object != &Doc().m_dashboard);
  });
  // The last argument is the step in the report order: -1 towards the top, 1 towards the bottom.
  ON_UPDATE_COMMAND_UI(ID_MOVE_REPORT_UP, [this](CCmdUI& cmd_ui) { cmd_ui.Enable(CanMoveReport(Doc(), SelectedObject(), -1)); });
  ON_UPDATE_COMMAND_UI(ID_MOVE_REPORT_DOWN, [this](CCmdUI& cmd_ui) { cmd_ui.Enable(CanMoveReport(Doc(), SelectedObject(), 1)); });
  // The grid must not lose its items inside its own change event: the refill waits for it.
  ON_MESSAGE(WM_REFILL_PROPERTIES, [this](WPARAM, LPARAM) -> LRESULT {
    FillPropertyGrid();
    return 0;
  });
  ON_MESSAGE(WM_SCAN_TEMPLATE_DEPENDENCIES, [this](WPARAM, LPARAM) -> LRESULT {
    OnScanTemplateDependencies(Doc());
    return 0;
  });
}

// The grid is a child window and is destroyed only after this body has run. Without the Unbind, a
// change event sent while it is torn down would call into a view whose own part is already gone.
CDashboardView::~CDashboardView() { m_wndPropList->Unbind(wxEVT_PG_CHANGED, &CDashboardView::OnPropertyChanged, this); }

CPropertyArray* CDashboardView::SelectedObject() const { return m_wndTree->GetItemObject(m_wndTree->GetSelection()); }

void CDashboardView::LayoutControls(int width, int height) {
  wxRect root_rect;
  const wxTreeItemId root = m_wndTree->GetRootItem();
  // An estimate for the time when the tree has no root or the root has no visible rectangle: a
  // character height of 16 gives 20. The root's measured height replaces it when there is one.
  int item_height = m_wndTree->GetCharHeight() + 4;
  if (root.IsOk() && m_wndTree->GetBoundingRect(root, root_rect) && root_rect.height > 0) item_height = root_rect.height;
  const int tree_height = ReportTreeHeight(item_height, static_cast<int>(m_wndTree->GetCount()), height);
  // Narrower, the grid's header would lay its columns past its own edge and the scroll bars
  // would get less than they need; a narrow pane clips the controls instead.
  const int control_width = std::max(width, kMinControlWidth);
  m_wndTree->SetSize(0, 0, control_width, tree_height);
  // One pixel is left free below the tree for the gap. With a height of 500 and a tree of 120, the
  // grid starts at 121 and is 379 high.
  m_wndPropList->SetSize(0, tree_height + 1, control_width, height - tree_height - 1);
  FitLabelColumn();
}

// The labels show whole: the splitter stands in the middle, or right of the widest label when
// that lies further right, as long as the values keep some room.
void CDashboardView::FitLabelColumn() {
  wxPropertyGrid* grid = m_wndPropList->GetGrid();
  const int width = m_wndPropList->GetClientSize().x;
  // Before the first real layout there is no width to divide.
  if (width <= 0) return;
  int position = width / 2;
  if (grid->GetRoot()->GetChildCount() > 0) {
    // The grid's own fit, not the manager's: that would move the header to a label wider than
    // the pane before the position below is clamped.
    grid->SetSplitterLeft(true);  // right of the widest label, sub-items included
    // With a width of 200 the middle is 100 and the limit is 140. Labels that need 80 leave the
    // splitter at 100, labels that need 130 move it to 130, and labels that need 170 stop at 140
    // and are cut off there.
    position = std::max(position, std::min(grid->GetSplitterPosition(), width - kValueRoom));
  }
  m_wndPropList->SetSplitterPosition(position);
}

void CDashboardView::OnUpdate(CCmdTarget*, LPARAM, void*) {
  CDashboardDoc& doc = Doc();
  // Deleting, adding and selecting items below would each count as a user's selection. The flag
  // holds them back, so the grid is filled once, at the end, from a complete tree.
  m_bRebuilding = true;
  m_wndTree->DeleteAllItems();
  const wxTreeItemId root = m_wndTree->AddObjectRoot("Dashboard", &doc.m_dashboard);
  m_wndTree->SetItemBold(root);
  // The dashboard itself is selected when no report matches.
  wxTreeItemId to_select = root;
  const CMyReport* report_to_select = ReportToSelectAfterUpdate(doc);
  for (const auto& report : doc.m_arrReports) {
    const wxTreeItemId item = m_wndTree->AppendObjectItem(root, ToWx(report->GetValue(IDS_NAME)), report.get());
    if (report.get() == report_to_select) to_select = item;
  }
  m_wndTree->Expand(root);
  const wxSize client = GetClientSize();
  // The layout follows the filling because the tree's height depends on the number of items and on
  // the height of the root's row.
  LayoutControls(client.x, client.y);
  // The request holds for this update only; the choice made from it is already in to_select.
  doc.m_pReportToSelect = nullptr;
  m_wndTree->SetFocus();
  m_wndTree->SelectItem(to_select);
  m_bRebuilding = false;
  // Called by hand, since the event of SelectItem was held back by the flag.
  OnSelChanged();
}

void CDashboardView::OnSelChanged() {
  // The shown item is set first because both the grid and the other views are filled from it.
  Doc().m_pShownItem = SelectedObject();
  FillPropertyGrid();
  // Naming this view as the sender leaves it out of the update, as in MFC. Its own OnUpdate ends
  // in this method, so including it would start the cycle again.
  Doc().UpdateAllViews(this);
}

void CDashboardView::FillPropertyGrid() {
  wxPropertyGrid* grid = m_wndPropList->GetGrid();
  grid->Freeze();
  // Clear destroys the grid's items, so pointers to them taken earlier must not be used after
  // this.
  m_wndPropList->GetPage(0)->Clear();
  for (const GridGroup& group : BuildPropertyGridModel(Doc())) AddGroup(group);
  // The rules run after every group has been added, because a property can enable or disable an
  // item of a later group. With nothing shown there are no rules to apply.
  if (CPropertyArray* shown = Doc().m_pShownItem) {
    for (const auto& property : shown->m_arrProperties) ApplyPropertyDependencies(*property, *this);
  }
  grid->Thaw();
  // Each object brings its own labels, so the splitter is placed anew after every refill.
  FitLabelColumn();
  grid->Refresh();
  Doc().GetServices().fillApplyStyleMenu();
}

void CDashboardView::AddGroup(const GridGroup& group) {
  wxPropertyGridPage* page = m_wndPropList->GetPage(0);
  // The "@" keeps the category's name in the grid apart from that of a property called the same.
  wxPGProperty* category = page->Append(new wxPropertyCategory(ToWx(group.name), "@" + ToWx(group.name)));
  wxPGProperty* cube_file = nullptr;
  CMDXProperty* mdx = nullptr;
  for (const GridItem& item : group.items) {
    wxPGProperty* property = page->AppendIn(category, MakeGridProperty(item, Doc().GetServices()));
    // OnPropertyChanged casts this pointer back and FindGridItem compares against it. The property
    // must therefore live as long as its item stays in the grid.
    property->SetClientData(item.property);
    if (!item.description.IsEmpty()) property->SetHelpString(ToWx(item.description));
    if (item.kind == GridItemKind::CubeFile) cube_file = property;
    if (item.kind == GridItemKind::Mdx) mdx = static_cast<CMDXProperty*>(property);
  }
  // Linked after the loop, so the two items may stand in either order within the group. A group
  // without a cube file gives the MDX item a null pointer.
  if (mdx) mdx->m_pCubeFileProperty = cube_file;
}

wxPGProperty* CDashboardView::FindGridItem(const CMyProperty* property) const {
  for (auto it = m_wndPropList->GetGrid()->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
    // The iteration also visits categories and sub-items, which have no client data. Without the
    // null test, a null property would match the first of them.
    if (property && (*it)->GetClientData() == property) return *it;
  }
  return nullptr;
}

void ApplyPropertyDependencies(const CMyProperty& property, CDashboardView& view) {
  for (const auto& [target, enabled] : DependencyStates(property)) {
    if (wxPGProperty* item = view.FindGridItem(target)) view.GetPropertyGrid().GetGrid()->EnableProperty(item, enabled);
  }
}

void CDashboardView::OnPropertyChanged(wxPropertyGridEvent& event) {
  // A font's parts are sub-items: the change belongs to the item that carries the property.
  wxPGProperty* item = event.GetProperty();
  while (item && !item->GetClientData()) item = item->GetParent();
  if (!item || item->IsCategory()) return;
  pelmaris::ui::RunGuarded([this, item] {
    CMyProperty& property = *static_cast<CMyProperty*>(item->GetClientData());
    // The model stores the value and reports which follow-ups it needs: a new tree label, a refill
    // or a scan.
    const PropertyChange change = OnGridValueChanged(Doc(), property, ReadGridValue(*item, property));
    if (change.rename_tree_item) {
      const wxTreeItemId tree_item = FindTreeItem(Doc().m_pShownItem);
      // The label is changed in place, from the value the property holds after the change. The
      // tree keeps its items and its selection, so the grid is not refilled inside this event.
      if (tree_item.IsOk()) m_wndTree->SetItemText(tree_item, ToWx(property.m_strValue));
    }
    ApplyPropertyDependencies(property, *this);
    if (change.refill_grid) PostMessage(WM_REFILL_PROPERTIES);
    // The scan's dialogs run an event loop of their own, which would take the refill while the
    // grid is still inside this change event: the grid then keeps its old items beside the new
    // ones until the event ends, and the dependency rules land on the old ones. Posted after
    // the refill, the scan comes once the grid is whole again.
    if (change.scan_templates) PostMessage(WM_SCAN_TEMPLATE_DEPENDENCIES);
  });
}

wxTreeItemId CDashboardView::FindTreeItem(const CPropertyArray* object) const {
  const wxTreeItemId selected = m_wndTree->GetSelection();
  if (selected.IsOk() && m_wndTree->GetItemObject(selected) == object) return selected;
  // Only the root's children are searched, as the reports lie one level deep. The dashboard's own
  // item is therefore found only while it is selected.
  const wxTreeItemId root = m_wndTree->GetRootItem();
  if (!root.IsOk()) return {};
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = m_wndTree->GetFirstChild(root, cookie); child.IsOk(); child = m_wndTree->GetNextChild(root, cookie)) {
    if (m_wndTree->GetItemObject(child) == object) return child;
  }
  return {};
}

void CDashboardView::OnTreeRightClick(wxMouseEvent& event) {
  pelmaris::ui::RunGuarded([this, &event] {
    int flags = 0;
    const wxTreeItemId item = m_wndTree->HitTest(event.GetPosition(), flags);
    // Only the icon, the label and the state icon count as the item; a click elsewhere in its row
    // clears the selection like one on empty ground.
    if (item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON))) {
      // Selecting another item raises the selection event, so the grid and the menu's commands
      // already refer to the clicked item when the menu opens.
      m_wndTree->SelectItem(item);
      m_wndTree->SetFocus();
      wxMenu menu;
      pelmaris::ui::AppendCommand(menu, ID_DELETE_REPORT, "Delete");
      menu.AppendSeparator();
      pelmaris::ui::AppendCommand(menu, ID_MOVE_REPORT_UP, "Move Report Up");
      pelmaris::ui::AppendCommand(menu, ID_MOVE_REPORT_DOWN, "Move Report Down");
      // The menu's commands are sent to the window that pops it up: the frame when there is one,
      // otherwise this view.
      wxWindow* owner = GetParentFrame() ? static_cast<wxWindow*>(GetParentFrame()) : this;
      owner->PopupMenu(&menu);
      return;
    }
    // The two calls that clear the selection are held back, and the single OnSelChanged afterwards
    // reports the final state.
    m_bRebuilding = true;
    m_wndTree->Unselect();  // clearing the highlight alone keeps the item as the selection
    m_wndTree->UnselectAll();
    m_bRebuilding = false;
    OnSelChanged();
  });
}

void CDashboardView::OnDeleteReport() {
  const wxTreeItemId selected = m_wndTree->GetSelection();
  if (!selected.IsOk()) return;
  if (AfxMessageBox(u"Are you sure you want to delete this report?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  // Kept until the views no longer show it.
  const std::unique_ptr<CMyReport> removed = DeleteReport(Doc(), m_wndTree->GetItemObject(selected));
}

// The neighbour's item goes to the other side of the selected one, so the selection stays.
void CDashboardView::ReinsertSibling(const wxTreeItemId& sibling, bool after_selected) {
  // The object and its text are fetched first, because the sibling's item id is no longer valid
  // after Delete.
  CPropertyArray* object = m_wndTree->GetItemObject(sibling);
  const wxString text = ToWx(object->GetValue(IDS_NAME));
  const wxTreeItemId root = m_wndTree->GetRootItem();
  m_bRebuilding = true;
  m_wndTree->Delete(sibling);
  const wxTreeItemId selected = m_wndTree->GetSelection();
  // With A, B, C and B selected, moving up takes A out and puts it after B, giving B, A, C. Moving
  // down takes C out and puts it after A, giving A, C, B. If B was the first item, nothing stands
  // before it and the neighbour becomes the first child.
  const wxTreeItemId before = after_selected ? selected : m_wndTree->GetPrevSibling(selected);
  if (before.IsOk()) {
    m_wndTree->InsertObjectItem(root, before, text, object);
  } else {
    m_wndTree->InsertObjectItemFirst(root, text, object);
  }
  m_bRebuilding = false;
}

void CDashboardView::OnMoveReportUp() {
  const wxTreeItemId selected = m_wndTree->GetSelection();
  // The document is changed first; when it refuses the move, the tree stays as it is.
  if (!MoveReport(Doc(), SelectedObject(), -1)) return;
  // The tree still shows the old order here, so the previous sibling is the report that was
  // passed.
  const wxTreeItemId previous = m_wndTree->GetPrevSibling(selected);
  if (previous.IsOk()) ReinsertSibling(previous, true);
}

void CDashboardView::OnMoveReportDown() {
  const wxTreeItemId selected = m_wndTree->GetSelection();
  if (!MoveReport(Doc(), SelectedObject(), 1)) return;
  // Likewise, the next sibling in the old order is the one to bring in front of the selected item.
  const wxTreeItemId next = m_wndTree->GetNextSibling(selected);
  if (next.IsOk()) ReinsertSibling(next, false);
}
