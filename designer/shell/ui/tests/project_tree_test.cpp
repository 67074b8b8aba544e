// The project tree and the query diagram in the main window, driven with real mouse and key
// events: selection, keys, menus, drawing, and dragging fields and boxes.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcscreen.h>
#include <wx/uiaction.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/DiagramCommands.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/TimeDimensionDlg.h"
#include "designer/shell/TreeIds.h"
#include "designer/shell/tests/shell_test_support.h"
#include "designer/shell/ui/tests/diagram_window_test.h"
#include "designer/shell/ui/DesignerImages.h"
#include "designer/shell/ui/MainFrame.h"
#include "designer/sources/JoinPropertiesDlg.h"
#include "platform/core/dialog_logic.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"

namespace {

using pelmaris::ui::testing::Click;
using pelmaris::ui::testing::DragBetween;
using pelmaris::ui::testing::InPopup;
using pelmaris::ui::testing::MoveInto;
using pelmaris::ui::testing::PopupItem;
using pelmaris::ui::testing::PressKey;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;

class TreeAndDiagramTest : public DiagramWindowTest {
 protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    customer_ = AddTable(*query_, u"Customer & Co");
    gender_ = AddField(*customer_, u"Gender");
    marital_ = AddField(*customer_, u"Marital");
    customer_->m_rectBox = {260, 40, -1, -1};
    time_ = AddDimension(doc_, u"Time");
    AddLevel(*time_, u"Year", query_, u"Year({Sales}.{Day})");
    AddLevel(*time_, u"Month", query_, u"Month({Sales}.{Day})");
    sum_ = AddMeasure(doc_, u"Amount", u"Sum", query_, u"{Sales}.{Amount}");
    sum_->m_nShowAggregate = 1;
    auto calculated = std::make_unique<CMeasure>(kMeasureCalculated, &doc_, u"Share");
    calculated->SetExpression(kCalculatedMemberKey, u"[Measures].[Sum of Amount]/2");
    doc_.m_arrMeasures.Add(std::move(calculated));
    SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
    pelmaris::core::GetHeadlessModalRunner().Clear();
  }
  // Dimensions start collapsed; Time is opened so that its levels can be clicked.
  CMainFrame& Open() {
    ShowFrame();
    if (time_) Tree().Expand(ItemOf(time_));
    Pump(100);
    doc_.SetModifiedFlag(false);
    return *frame_;
  }
  CDimensionsTreeCtrl& Tree() const { return frame_->GetProjectView().GetTree(); }
  wxTreeItemId ItemOf(const void* object) const { return Tree().FindItem(Tree().GetRootItem(), object); }
  wxPoint ItemPoint(const wxTreeItemId& item) const {
    wxRect rect;
    Tree().GetBoundingRect(item, rect, true);
    return {rect.x + 4, rect.y + rect.height / 2};
  }
  void ClickItem(const wxTreeItemId& item, int button = wxMOUSE_BTN_LEFT) { Click(&Tree(), ItemPoint(item), button); }
  // The colour of a client pixel of the window, read from the screen.
  static wxColour PixelAt(wxWindow* window, wxPoint client) {
    const wxPoint screen = window->ClientToScreen(client);
    wxScreenDC dc;
    wxColour colour;
    dc.GetPixel(screen, &colour);
    return colour;
  }

  CTable* customer_ = nullptr;
  CField* gender_ = nullptr;
  CField* marital_ = nullptr;
  CDimension* time_ = nullptr;
  CMeasure* sum_ = nullptr;
};

TEST_F(TreeAndDiagramTest, TreeShowsTheProjectSortedAndTheRootStaysOpen) {
  Open();
  CDimensionsTreeCtrl& tree = Tree();
  const wxTreeItemId root = tree.GetRootItem();
  EXPECT_EQ(tree.GetItemText(root).Left(4), "Cube");
  std::vector<wxString> folders;
  for (const wxTreeItemId& item : tree.Children(root)) {
    folders.push_back(tree.GetItemText(item));
    EXPECT_TRUE(tree.IsExpanded(item));
  }
  EXPECT_EQ(folders, (std::vector<wxString>{"Dimensions", "Measures", "Calculated Members"}));
  EXPECT_EQ(tree.GetItemText(ItemOf(sum_)), "Sum of Amount");
  const auto levels = tree.Children(ItemOf(time_));
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(tree.GetItemImage(levels[1]), 13);

  ClickItem(root);
  for (const int key : std::initializer_list<int>{'-', WXK_LEFT}) {
    PressKey(&tree, key);
    EXPECT_TRUE(tree.IsExpanded(root));
  }
  pelmaris::ui::testing::Screenshot("designer_project_tree");
}

TEST_F(TreeAndDiagramTest, ANewProjectShowsTheFoldersAndPostsNoCubePreview) {
  doc_.m_arrDimensions.RemoveAll();
  doc_.m_arrMeasures.RemoveAll();
  time_ = nullptr;
  sum_ = nullptr;
  std::vector<RecordedMessage> messages;
  RecordingView contents(kContentsViewClass, &messages);
  doc_.AddView(&contents);  // first of its class: the pane's messages come here
  Open();
  CDimensionsTreeCtrl& tree = Tree();
  for (const wxTreeItemId& folder : {tree.m_hDimensions, tree.m_hMeasures, tree.m_hCalculatedMembers}) {
    EXPECT_TRUE(tree.IsExpanded(folder));
    EXPECT_EQ(tree.GetChildrenCount(folder), 0u);
  }
  ClickItem(tree.GetRootItem());
  Pump(100);
  for (const RecordedMessage& message : messages) {
    EXPECT_FALSE(message.message == WM_UPDATE_PREVIEW && message.w_param == kPreviewCube) << message.l_param;
  }
  doc_.RemoveView(&contents);
}

TEST_F(TreeAndDiagramTest, PropertiesDeleteMoveAndCopyFromTheTree) {
  Open();
  CDimensionsTreeCtrl& tree = Tree();
  auto& runner = pelmaris::core::GetHeadlessModalRunner();
  CLevel* year = time_->m_arrLevels[0];
  CLevel* month = time_->m_arrLevels[1];

  // F2 and a double click open the dialog of a level or a measure.
  ClickItem(ItemOf(year));
  runner.QueueAnswer(IDCANCEL);
  PressKey(&tree, WXK_F2);
  runner.QueueAnswer(IDCANCEL);
  MoveInto(&tree, ItemPoint(ItemOf(sum_)));
  wxUIActionSimulator().MouseDblClick();
  Pump(100);
  ASSERT_EQ(runner.GetShownDialogs().size(), 2u);

  // Moving: disabled at the ends; the images read 12, 13 afterwards.
  ClickItem(ItemOf(year));
  RecordedCmdUI up(ID_MOVE_LEVEL_UP);
  frame_->RouteCommandUpdate(up);
  EXPECT_EQ(up.enabled, false);
  frame_->RouteCommand(ID_MOVE_LEVEL_DOWN);
  Pump(50);
  EXPECT_EQ(time_->m_arrLevels[0], month);
  const auto levels = tree.Children(ItemOf(time_));
  EXPECT_EQ(tree.GetItemText(levels[0]), "Month");
  EXPECT_EQ(tree.GetItemImage(levels[0]), 12);
  EXPECT_EQ(tree.GetItemImage(levels[1]), 13);
  RecordedCmdUI down(ID_MOVE_LEVEL_DOWN);
  frame_->RouteCommandUpdate(down);
  EXPECT_EQ(down.enabled, false);

  // Delete asks first; the last level goes and the dimension stays.
  Services().QueueAnswer(IDNO);
  PressKey(&tree, WXK_DELETE);
  EXPECT_EQ(time_->m_arrLevels.GetSize(), 2);
  ClickItem(ItemOf(month));
  Services().QueueAnswer(IDYES);
  PressKey(&tree, WXK_DELETE);
  ClickItem(ItemOf(year));
  Services().QueueAnswer(IDYES);
  PressKey(&tree, WXK_DELETE);
  EXPECT_EQ(time_->m_arrLevels.GetSize(), 0);
  EXPECT_TRUE(ItemOf(time_).IsOk());
  EXPECT_EQ(tree.GetChildrenCount(ItemOf(time_)), 0u);
  EXPECT_EQ(Services().GetMessages().size(), 3u);

  // Ctrl+C on a stored measure; disabled on a calculated member.
  ClickItem(ItemOf(sum_));
  PressKey(&tree, 'C', wxMOD_CONTROL);
  EXPECT_EQ(Services().GetClipboardText(), u"{Sum of Amount}");
  ClickItem(ItemOf(doc_.m_arrMeasures[1]));
  RecordedCmdUI copy(ID_EDIT_COPY);
  frame_->RouteCommandUpdate(copy);
  EXPECT_EQ(copy.enabled, false);
}

TEST_F(TreeAndDiagramTest, RightClickSelectsAndTheMenuKeyOpensDimensions) {
  Open();
  CDimensionsTreeCtrl& tree = Tree();
  const wxTreeItemId year = ItemOf(time_->m_arrLevels[0]);
  const auto items = InPopup([&] { ClickItem(year, wxMOUSE_BTN_RIGHT); }, [](const auto&) { return -1; });
  EXPECT_EQ(tree.GetSelection(), year);
  ASSERT_EQ(items.size(), 11u);
  EXPECT_EQ(items[0].label, "Properties");
  EXPECT_EQ(items[7].label, "Move Level Up");
  EXPECT_FALSE(items[7].enabled);  // the first level cannot go up
  EXPECT_TRUE(items[8].enabled);
  const auto by_key = InPopup([&] { PressKey(&tree, WXK_MENU); }, [](const auto&) { return -1; });
  ASSERT_EQ(by_key.size(), 11u);
  EXPECT_EQ(by_key[0].label, "Properties");
}

TEST_F(TreeAndDiagramTest, DiagramDrawsTheQueryAndClickBringsABoxToTheFront) {
  auto transformed = std::make_unique<CField>(u"Amount Transformed", kAdVarChar, CString(), sales_);
  transformed->m_nKind = kFieldTransformed;
  CField* band = transformed.get();
  sales_->m_arrFields.InsertAt(1, std::move(transformed));
  auto filter = std::make_unique<CCriteria>();
  filter->m_pField = product_;
  query_->m_criterias.Add(std::move(filter));
  CRelation* relation = Relate(*query_, amount_, gender_, kJoinLeft);
  auto on = std::make_unique<CCriteria>();
  on->m_pField = gender_;
  relation->m_criterias.Add(std::move(on));
  Open();
  CTableView& view = Diagram();
  // The user moved Customer over Sales: an overlap the user made stays as it is.
  customer_->m_rectBox.OffsetRect(80 - customer_->m_rectBox.left, 60 - customer_->m_rectBox.top);
  view.Refresh();
  Pump(100);
  // Sales covers the left of Customer's title: a click there is Sales'.
  const wxPoint hidden_title = TitlePoint(customer_);
  const wxPoint visible_title =
      view.ToClient({customer_->m_rectBox.right - 4, customer_->m_rectBox.top + customer_->m_rectTitle.Height() / 2});
  ASSERT_FALSE(sales_->m_rectBox.PtInRect(view.ToDiagram(visible_title)));
  Click(&view, hidden_title);
  EXPECT_EQ(query_->m_arrTables[0], sales_);
  Click(&view, RowPoint(amount_));
  Click(&view, visible_title);
  EXPECT_EQ(query_->m_arrTables[0], customer_);
  Click(&view, TitlePoint(sales_));
  EXPECT_EQ(query_->m_arrTables[0], sales_);
  Pump(100);
  pelmaris::ui::testing::Screenshot("designer_diagram_front");
  // Sales is on top where the boxes overlap: its row shows there, in red for the transformed one.
  const wxPoint overlap = RowPoint(band, 75);
  EXPECT_EQ(doc_.GetCurrentQuery()->m_arrTables[0]->m_rectBox.PtInRect(Diagram().ToDiagram(overlap)), true);
  bool red_text = false;
  for (int dx = 15; dx < 70 && !red_text; ++dx) {
    const wxColour colour = PixelAt(&view, RowPoint(band, dx));
    red_text = colour.Red() > 200 && colour.Green() < 80 && colour.Blue() < 80;
  }
  EXPECT_TRUE(red_text);
  // The funnel at the filtered row's margin is blue.
  const wxColour funnel = PixelAt(&view, RowPoint(product_, 7) + wxPoint(0, -3));
  EXPECT_GT(funnel.Blue(), 150);

  // The relation: red, its end at the second (left-joined) table hollow.
  Click(&view, visible_title);
  customer_->m_rectBox.OffsetRect(300, 0);
  Diagram().GetDiagram().RecalcRelation(relation);
  view.Refresh();
  Pump(100);
  const auto line = RelationPolyline(*relation);
  const wxPoint end2 = view.ToClient(line[3]);
  const wxColour centre = PixelAt(&view, end2 + wxPoint(line[3].x > line[2].x ? -1 : 1, 0));
  EXPECT_GT(centre.Green(), 200);  // the window colour inside the hollow circle
  // Ten pixels along the stub that leaves the first box: past its end circle.
  const int outwards = line[1].x > line[0].x ? 10 : -10;
  const wxPoint middle = view.ToClient({line[0].x + outwards, line[0].y});
  const wxColour stroke = PixelAt(&view, middle);
  EXPECT_GT(stroke.Red(), 200);
  EXPECT_LT(stroke.Green(), 80);
  Click(&view, middle);
  EXPECT_EQ(query_->m_pSelectedRelation, relation);
  Pump(100);
  const wxColour above = PixelAt(&view, middle + wxPoint(0, -1));
  const wxColour below = PixelAt(&view, middle + wxPoint(0, 1));
  EXPECT_TRUE(above.Red() > 200 || below.Red() > 200);  // 2 pixels wide now
  pelmaris::ui::testing::Screenshot("designer_diagram_relation");
}

TEST_F(TreeAndDiagramTest, KeysMoveTheSelectionAndTheWheelWithCtrlDoesNotScroll) {
  day_->m_nHidden = 1;
  Open();
  CTableView& view = Diagram();
  Click(&view, RowPoint(amount_));
  EXPECT_EQ(sales_->m_pSelectedField, amount_);
  PressKey(&view, WXK_DOWN);
  EXPECT_EQ(sales_->m_pSelectedField, day_);  // hidden fields take part
  PressKey(&view, WXK_DOWN);
  EXPECT_EQ(sales_->m_pSelectedField, product_);
  PressKey(&view, WXK_UP);
  EXPECT_EQ(sales_->m_pSelectedField, day_);
  PressKey(&view, WXK_TAB);
  EXPECT_EQ(query_->m_pSelectedTable, customer_);
  PressKey(&view, WXK_TAB);
  EXPECT_EQ(query_->m_pSelectedTable, sales_);

  // Escape ends a box move.
  MoveInto(&view, TitlePoint(sales_));
  wxUIActionSimulator mouse;
  mouse.MouseDown();
  Pump(50);
  EXPECT_TRUE(view.IsMovingTable());
  PressKey(nullptr, WXK_ESCAPE);
  EXPECT_FALSE(view.IsMovingTable());
  mouse.MouseUp();
  Pump(30);

  view.Scroll(0, 100);
  Pump(30);
  MoveInto(&view, wxPoint(200, 100));
  wxUIActionSimulator wheel;
  wheel.KeyDown(WXK_CONTROL);
  wxMouseEvent event(wxEVT_MOUSEWHEEL);
  event.SetControlDown(true);
  event.m_wheelRotation = -120;
  event.m_wheelDelta = 120;
  event.m_linesPerAction = 3;
  view.GetEventHandler()->ProcessEvent(event);
  wheel.KeyUp(WXK_CONTROL);
  Pump(50);
  EXPECT_EQ(view.GetViewStart().y, 100);

  // The wheel itself moves a line step a notch: a box 2,000 pixels down is a few notches away.
  view.Scroll(0, 0);
  Pump(30);
  MoveInto(&view, wxPoint(200, 100));
  int notches = 0;
  while (view.GetViewStart().y < 2000 && notches < 100) {
    ASSERT_EQ(std::system("xdotool click 5"), 0) << "xdotool is not installed";
    ++notches;
    const int before = view.GetViewStart().y;
    PumpUntil([&] { return view.GetViewStart().y != before; }, 2000);
  }
  EXPECT_LE(notches, 25);
  EXPECT_GE(notches, 5);
  ASSERT_EQ(std::system("xdotool click 4"), 0);
  const int end = view.GetViewStart().y;
  PumpUntil([&] { return view.GetViewStart().y != end; }, 2000);
  EXPECT_LT(view.GetViewStart().y, end);
}

// A question that deletes, on its real box: Escape and the window's close button keep the
// dimension; Return on the default Yes deletes it.
TEST_F(TreeAndDiagramTest, EscapeOnTheDeleteQuestionKeepsTheDimension) {
  Open();
  CDimensionsTreeCtrl& tree = Tree();
  Services().SetTestMode(false);
  struct Way {
    int key;
    int modifiers;
    bool deletes;
  };
  const Way ways[] = {{WXK_ESCAPE, 0, false}, {WXK_F4, wxMOD_ALT, false}, {WXK_RETURN, 0, true}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.key);
    ClickItem(ItemOf(time_));
    bool asked = false;
    pelmaris::ui::testing::WhenStandardDialog([&](wxRect rect) {
      asked = true;
      if (way.key == WXK_ESCAPE) pelmaris::ui::testing::Screenshot("designer_delete_dimension_question");
      pelmaris::ui::testing::PressKeyAt(rect, way.key, way.modifiers);
    });
    PressKey(&tree, WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return asked && !pelmaris::ui::testing::ShownModalDialog(); }, 10000));
    Pump(100);
    EXPECT_EQ(doc_.m_arrDimensions.GetSize() == 0, way.deletes);
    EXPECT_EQ(!ItemOf(time_).IsOk(), way.deletes);
  }
  Services().SetTestMode(true);
  time_ = nullptr;
}

// Names are shown as written; a far box, a deep dimension and more dimensions than the menu
// ids can hold open, draw and show their menus; a message for a deleted object does nothing.
TEST_F(TreeAndDiagramTest, OddNamesAndLargeProjects) {
  const CString odd = u"&R&D \"Ω\" <x> " + CString(std::u16string(120, u'w'));  // sorts first
  CDimension* deep = AddDimension(doc_, odd);
  for (int level_idx = 0; level_idx < 40; ++level_idx) {
    CString name;
    name.Format(u"L%d", level_idx);
    AddLevel(*deep, name, query_, u"");
  }
  for (int dim_idx = 0; dim_idx < 1200; ++dim_idx) {
    CString name;
    name.Format(u"D%04d", dim_idx);
    AddDimension(doc_, name);
  }
  sales_->m_rectBox = {100000, 100000, -1, -1};
  gender_->m_strName = odd;
  Open();
  CDimensionsTreeCtrl& tree = Tree();
  const wxTreeItemId deep_item = ItemOf(deep);
  EXPECT_EQ(tree.GetItemText(deep_item), wxString::FromUTF8(odd.ToUtf8()));
  const auto levels = tree.Children(deep_item);
  ASSERT_EQ(levels.size(), 40u);
  EXPECT_EQ(tree.GetItemImage(levels[15]), 27);
  EXPECT_EQ(tree.GetItemImage(levels[39]), 27);  // past the sixteenth, the deepest picture
  CTableView& view = Diagram();
  EXPECT_GE(view.GetVirtualSize().x, sales_->m_rectBox.right);
  EXPECT_GE(view.GetVirtualSize().y, sales_->m_rectBox.bottom);

  const auto items = InPopup([&] { Click(&view, RowPoint(gender_), wxMOUSE_BTN_RIGHT); },
                             [](const auto&) { return -1; });
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[1].submenu.size(), 1000u);  // ids 34000 to 34999
  EXPECT_EQ(items[1].submenu[0].label, "[" + wxString::FromUTF8(odd.ToUtf8()) + "]");
  EXPECT_EQ(items[1].submenu.back().id, 34999);
  PressKey(&view, WXK_INSERT, wxMOD_CONTROL);
  EXPECT_EQ(Services().GetClipboardText(), u"{Customer & Co}.{" + odd + u"}");
  pelmaris::ui::testing::Screenshot("designer_odd_names");

  // The field's table goes before the posted message is handled.
  const int dimensions = doc_.m_arrDimensions.GetSize();
  frame_->GetProjectView().GetWndRef().PostMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(marital_), 0);
  doc_.DeleteTable(customer_);
  customer_ = nullptr;
  Pump(100);
  EXPECT_EQ(doc_.m_arrDimensions.GetSize(), dimensions);
  EXPECT_EQ(pelmaris::ui::testing::TakeAssertCount(), 0);
}

TEST_F(TreeAndDiagramTest, AQueryWithoutTablesHidesTheDiagram) {
  Open();
  EXPECT_TRUE(Diagram().IsShownOnScreen());
  CQuery* empty = AddQuery(doc_, u"Empty");
  doc_.m_nCurrentQuery = doc_.m_arrQueries.IndexOf(empty);
  doc_.UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY);
  Pump(100);
  EXPECT_TRUE(frame_->GetInnerSplitter().IsTopHidden());
}

TEST_F(TreeAndDiagramTest, DraggingFieldsJoinsTablesAndBuildsTheCube) {
  Open();
  CTableView& view = Diagram();
  // Two pixels arm a drag, three start it.
  const wxPoint row = RowPoint(product_);
  MoveInto(&view, row);
  wxUIActionSimulator mouse;
  mouse.MouseDown();
  Pump(30);
  mouse.MouseMove(view.ClientToScreen(row + wxPoint(2, 0)));
  Pump(30);
  EXPECT_FALSE(view.IsFieldDragActive());
  mouse.MouseMove(view.ClientToScreen(row + wxPoint(3, 0)));
  Pump(30);
  EXPECT_TRUE(view.IsFieldDragActive());
  mouse.MouseUp();
  Pump(50);
  EXPECT_FALSE(view.IsFieldDragActive());

  // Onto another table's field twice: one inner relation; onto the same table: nothing.
  for (int time = 0; time < 2; ++time) {
    DragBetween(&view, RowPoint(product_), &view, RowPoint(gender_));
    if (time == 0) query_->m_arrRelations[0]->m_nJoinType = kJoinLeft;
  }
  ASSERT_EQ(query_->m_arrRelations.GetSize(), 1);
  EXPECT_EQ(query_->m_arrRelations[0]->m_nJoinType, kJoinInner);
  DragBetween(&view, RowPoint(amount_), &view, RowPoint(day_));
  EXPECT_EQ(query_->m_arrRelations.GetSize(), 1);

  // A text field onto "Measures" gives Count; onto the Sum measure it re-binds it as Count.
  CDimensionsTreeCtrl& tree = Tree();
  DragBetween(&view, RowPoint(gender_), &tree, ItemPoint(tree.m_hMeasures));
  Pump(100);
  ASSERT_EQ(doc_.m_arrMeasures.GetSize(), 3);
  EXPECT_EQ(doc_.m_arrMeasures[2]->m_strAggregate, u"Count");
  DragBetween(&view, RowPoint(marital_), &tree, ItemPoint(ItemOf(sum_)));
  EXPECT_EQ(sum_->m_strAggregate, u"Count");
  EXPECT_EQ(tree.GetItemText(ItemOf(sum_)), "Count of Amount");
  EXPECT_EQ(sum_->GetExpression(query_), u"{Customer & Co}.{Marital}");

  // A drop on a calculated member, the root or outside changes nothing.
  doc_.SetModifiedFlag(false);
  CMeasure* share = doc_.m_arrMeasures[1];
  DragBetween(&view, RowPoint(amount_), &tree, ItemPoint(ItemOf(share)));
  DragBetween(&view, RowPoint(amount_), &tree, ItemPoint(tree.GetRootItem()));
  DragBetween(&view, RowPoint(amount_), frame_, frame_->ScreenToClient(wxPoint(1275, 1019)));  // no window there
  EXPECT_EQ(share->GetExpression(nullptr), u"[Measures].[Sum of Amount]/2");
  EXPECT_FALSE(doc_.IsModified());

  // A date field onto a dimension asks for the date part and adds the level.
  pelmaris::core::GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    static_cast<CTimeDimensionDlg&>(logic).m_datePart = 0;  // "year"
  });
  DragBetween(&view, RowPoint(day_), &tree, ItemPoint(ItemOf(time_)));
  Pump(100);
  ASSERT_EQ(time_->m_arrLevels.GetSize(), 3);
  EXPECT_EQ(time_->m_arrLevels[2]->m_strLevelType, u"YEAR");
  pelmaris::ui::testing::Screenshot("designer_tree_after_drops");
}

TEST_F(TreeAndDiagramTest, HoverExpandsBoxesStopAtTheEdgeAndALostCaptureEndsTheDrag) {
  Open();
  CTableView& view = Diagram();
  CDimensionsTreeCtrl& tree = Tree();
  tree.Collapse(ItemOf(time_));
  view.Scroll(30, 0);  // over the tree, left of the diagram, it scrolls back to its origin
  Pump(50);
  DragBetween(&view, RowPoint(product_), &tree, ItemPoint(ItemOf(time_)) + wxPoint(20, 0), 900);
  EXPECT_TRUE(tree.IsExpanded(ItemOf(time_)));
  EXPECT_EQ(view.GetViewStart().x, 0);

  DragBetween(&view, TitlePoint(sales_), &view, wxPoint(2, 2));
  EXPECT_EQ(sales_->m_rectBox.left, 0);
  EXPECT_EQ(sales_->m_rectBox.top, 0);
  EXPECT_TRUE(doc_.IsModified());

  const wxPoint row = RowPoint(product_);
  MoveInto(&view, row);
  wxUIActionSimulator mouse;
  mouse.MouseDown();
  Pump(30);
  mouse.MouseMove(view.ClientToScreen(row + wxPoint(10, 10)));
  Pump(30);
  mouse.MouseMove(view.ClientToScreen(row + wxPoint(20, 10)));
  Pump(30);
  ASSERT_TRUE(view.IsFieldDragActive());
  wxMouseCaptureLostEvent lost(view.GetId());
  view.GetEventHandler()->ProcessEvent(lost);
  Pump(30);
  mouse.MouseUp();
  Pump(30);
  EXPECT_FALSE(view.IsFieldDragActive());
  EXPECT_FALSE(view.GetDragImage()->IsShown());
  EXPECT_FALSE(view.HasCapture());
}

// Each entry of a submenu as (id, label); a separator is (0, "").
std::vector<std::pair<int, wxString>> Entries(const PopupItem& item) {
  std::vector<std::pair<int, wxString>> entries;
  for (const PopupItem& entry : item.submenu) {
    entries.emplace_back(entry.separator ? 0 : entry.id, entry.separator ? wxString() : entry.label);
  }
  return entries;
}

const PopupItem* FindLabel(const std::vector<PopupItem>& items, const wxString& label) {
  for (const PopupItem& item : items) {
    if (item.label == label) return &item;
  }
  return nullptr;
}

TEST_F(TreeAndDiagramTest, DiagramMenusReadWhileOpenAndTheirCommands) {
  auto transformed = std::make_unique<CField>(u"Marital Transformed", kAdVarChar, CString(), customer_);
  transformed->m_nKind = kFieldTransformed;
  CField* band = transformed.get();
  customer_->m_arrFields.Add(std::move(transformed));
  Open();
  CTableView& view = Diagram();
  // The tree sorts the dimensions when it is built; one added later goes at the end of the model.
  frame_->GetProjectView().GetWndRef().SendMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(product_), 0);
  ASSERT_EQ(doc_.m_arrDimensions.GetSize(), 2);
  doc_.m_arrDimensions[1]->m_arrLevels[0]->m_strName = u"Name";
  const auto read_menu = [&](wxPoint at) {
    return InPopup([&] { Click(&view, at, wxMOUSE_BTN_RIGHT); }, [](const auto&) { return -1; });
  };

  // Time (Year, Month) and Product (Name), in the project's order.
  std::vector<PopupItem> items = read_menu(RowPoint(gender_));
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0].label, "Add as new Dimension");
  EXPECT_EQ(items[1].label, "Add as new Level for Dimension");
  EXPECT_EQ(Entries(items[1]), (std::vector<std::pair<int, wxString>>{{34000, "[Time]"}, {34001, "[Product]"}}));
  EXPECT_EQ(Entries(items[2]), (std::vector<std::pair<int, wxString>>{
                                   {35000, "[Time].[Year]"}, {35001, "[Time].[Month]"}, {0, ""}, {35002, "[Product].[Name]"}}));
  EXPECT_NE(FindLabel(items, "Add Filter Criteria..."), nullptr);
  EXPECT_NE(FindLabel(items, "Add Transform field..."), nullptr);
  ASSERT_NE(FindLabel(items, "Remove Transformed Field"), nullptr);
  EXPECT_FALSE(FindLabel(items, "Remove Transformed Field")->enabled);

  // [Time].[Year]: the selected field becomes a property of Year.
  CLevel* year = time_->m_arrLevels[0];
  frame_->RouteCommand(35000);
  Pump(100);
  ASSERT_EQ(year->m_arrProperties.GetSize(), 1);
  EXPECT_EQ(year->m_arrProperties[0]->m_strName, u"Gender");
  EXPECT_EQ(year->m_arrProperties[0]->GetExpression(query_->GetIdentifier()), u"{Customer & Co}.{Gender}");

  // A criterion on the field and a transformed field change the texts while the menu opens.
  auto filter = std::make_unique<CCriteria>();
  filter->m_pField = gender_;
  query_->m_criterias.Add(std::move(filter));
  items = read_menu(RowPoint(gender_));
  EXPECT_NE(FindLabel(items, "Modify Filter Criteria..."), nullptr);
  items = read_menu(RowPoint(band));
  EXPECT_NE(FindLabel(items, "Modify Transformed field..."), nullptr);
  ASSERT_NE(FindLabel(items, "Remove Transformed Field"), nullptr);
  EXPECT_TRUE(FindLabel(items, "Remove Transformed Field")->enabled);

  // New RelationShip with a right join stores a left join from the other side.
  Click(&view, RowPoint(gender_));
  pelmaris::core::GetHeadlessModalRunner().QueueAnswer(IDOK, [this](CDialogLogic& logic) {
    auto& join = static_cast<CJoinPropertiesDlg&>(logic);
    join.m_pRelatedField = amount_;
    join.m_nRelatedTable = static_cast<int>(
        std::find(join.m_arrTables.begin(), join.m_arrTables.end(), sales_) - join.m_arrTables.begin());
    join.OnSelchangeRelatedTable();
    join.m_nJoinType = kJoinRight;
  });
  frame_->RouteCommand(ID_NEW_RELATIONSHIP);
  Pump(50);
  ASSERT_EQ(query_->m_arrRelations.GetSize(), 1);
  const CRelation* relation = query_->m_arrRelations[0];
  EXPECT_EQ(relation->m_pFirstField, amount_);
  EXPECT_EQ(relation->m_pSecondField, gender_);
  EXPECT_EQ(relation->m_nJoinType, kJoinLeft);
  EXPECT_EQ(query_->m_pSelectedRelation, relation);

  // Remove Table takes its relations and criteria with it.
  Click(&view, TitlePoint(customer_));
  ASSERT_EQ(query_->m_pSelectedTable, customer_);
  Services().QueueAnswer(IDYES);
  frame_->RouteCommand(ID_EDIT_DELETE_ITEM);
  Pump(100);
  EXPECT_EQ(query_->m_arrTables.GetSize(), 1);
  EXPECT_EQ(query_->m_arrRelations.GetSize(), 0);
  EXPECT_EQ(query_->m_criterias.GetSize(), 0);
  EXPECT_EQ(Services().GetMessages().back().text, u"Are you sure you want to delete this table ?");
}

}  // namespace
