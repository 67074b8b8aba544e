// The MDX and HTML dialogs as real windows under Xvfb.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <wx/dataobj.h>
#include <wx/dcscreen.h>
#include <wx/dnd.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "dashboard/editor/ui/EditorDialogWindows.h"
#include "dashboard/engine/tests/foodmart_cube.h"
#include "dashboard/shell/ui/DesignerDialogWindows.h"
#include "dashboard/shell/ui/tests/windowed_services.h"
#include "platform/ui/clipboard_guard.h"
#include "platform/ui/menu_ids.h"
#include "platform/core/profile.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

namespace {

using namespace pelmaris::ui::testing;

// Opens the dialogs and drives them with simulated mouse and key input, then checks the editor
// core, the clipboard, screen pixels, the tree or the saved profile. Input arrives through the
// event loop, so the tests pump it, or poll with a timeout, before they check a result. Handlers
// for modal dialogs are set up before the call that opens the dialog, since that call returns only
// once the dialog has closed. SetUp sets the profile name and registers the editor dialogs before
// a test creates one.
class EditorDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    pelmaris::core::SetProfileName(u"Pelmaris Dashboard");
    RegisterEditorDialogWindows();
  }
};

// Copies one pixel from the screen rather than from the window, so the result is what is really
// displayed at that client position, including anything lying over the window.
wxColour PixelAt(wxWindow* window, wxPoint at) {
  wxScreenDC screen;
  wxBitmap bitmap(1, 1);
  wxMemoryDC memory(bitmap);
  memory.Blit(0, 0, 1, 1, &screen, window->ClientToScreen(at).x, window->ClientToScreen(at).y);
  // The bitmap has to be released from the memory DC before its contents are converted to an
  // image.
  memory.SelectObject(wxNullBitmap);
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

// Looks only at direct children and compares the whole text, case included. With no match it
// returns an invalid id, which callers test with IsOk().
wxTreeItemId ChildNamed(wxTreeCtrl* tree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk(); item = tree->GetNextChild(parent, cookie))
    if (tree->GetItemText(item) == text) return item;
  return {};
}

// Gives a point in the tree's client coordinates. The item is scrolled into view first, because an
// item out of view has no usable rectangle. The horizontal offset is capped at 12 pixels: a text
// 100 wide gives 12, one 16 wide gives 8.
wxPoint ItemCentre(wxTreeCtrl* tree, const wxTreeItemId& item) {
  tree->EnsureVisible(item);
  Pump(50);
  wxRect rect;
  tree->GetBoundingRect(item, rect, true);
  return rect.GetPosition() + wxPoint(std::min(rect.width / 2, 12), rect.height / 2);
}

void ClickItem(wxTreeCtrl* tree, const wxTreeItemId& item) {
  Click(tree, ItemCentre(tree, item));
  Pump(100);
}

// A real drag. The tree starts the drag loop inside whichever call delivers the motion (one of
// the moves below, or a later pump on a busy machine), and the loop waits for the button to go
// up: so a timer, which still runs inside that loop, finishes the gesture once the loop holds
// the pointer (or, when no drag starts, after 3 s).
void DragTreeItemTo(wxTreeCtrl* tree, const wxTreeItemId& item, wxWindow* target, wxPoint at) {
  // Both ends are converted to screen coordinates, which the simulator works in. ItemCentre may
  // scroll the tree, so it has to run before the button goes down.
  const wxPoint from = tree->ClientToScreen(ItemCentre(tree, item));
  const wxPoint to = target->ClientToScreen(at);
  wxUIActionSimulator simulator;
  simulator.MouseMove(from);
  Pump(50);
  simulator.MouseDown();
  Pump(50);
  // The flags tie the loop and the timer together: moved says that the planned steps are done,
  // released says that the button is up and stops both from moving the pointer further.
  bool moved = false;
  bool released = false;
  int waits = 0;
  wxTimer release;
  release.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (released) return;
    // While the steps still run, only a grabbed pointer lets the gesture finish. Afterwards each
    // tick counts, and the 75th releases anyway: 75 * 40 ms = 3 s. The short circuit keeps waits
    // at zero until moved is set.
    if (!PointerGrabbed() && (!moved || ++waits < 75)) return;
    // Arriving two pixels short and then on the spot gives the target a motion at the end point
    // before the button goes up.
    simulator.MouseMove(to - wxPoint(2, 0));
    simulator.MouseMove(to);
    simulator.MouseUp();
    released = true;
  });
  release.Start(40);
  constexpr int kSteps = 12;
  for (int step = 1; step <= kSteps && !released; ++step) {
    // Multiplying before dividing keeps the rounding from adding up: over 50 pixels, step 5 is 250
    // / 12 = 20, and step 12 lands exactly on the target.
    simulator.MouseMove(from + (to - from) * step / kSteps);
    Pump(40);
  }
  moved = true;
  // Waits for the grab to end as well, so the drag loop has finished before the caller looks at
  // the text.
  PumpUntil([&] { return released && !PointerGrabbed(); }, 10000);
  release.Stop();
  Pump(300);
}

TEST_F(EditorDialogs, AcceleratorTableHasTheEditorsChords) {
  EXPECT_EQ(EditorAccelerators().size(), 44u);
  int undo_keys = 0;
  for (const auto& entry : EditorAccelerators()) undo_keys += entry.command == ID_EDIT_UNDO;
  EXPECT_EQ(undo_keys, 2) << "Ctrl+Z and Alt+Backspace";
}

// One dialog stays open throughout, so the parts depend on their order: several clear the text and
// insert their own before they check anything.
TEST_F(EditorDialogs, MdxDialogTypesColoursUndoesCopiesAndSelects) {
  const CString cube = FoodMartCubePath();
  ASSERT_FALSE(cube.IsEmpty());
  CMdxDlg logic(cube);
  CMdxDlgWindow window(nullptr, logic);
  ShowAndWait(&window);
  CMyEditor& editor = window.Editor();
  CEditorCore& core = editor.Core();
  EXPECT_GE(window.ToolBar()->GetSize().y, window.ToolBar()->GetBestSize().y) << "the toolbar is not clipped";
  EXPECT_EQ(window.Tree()->GetPosition().y, window.ToolBar()->GetSize().y + 1) << "the panes start under it";
  MoveInto(&editor, wxPoint(60, 8));
  Click(&editor, wxPoint(60, 8));
  TypeText(&editor, "select x from y");
  // Either case is accepted, because this wait only has to see that all keys arrived. The space
  // typed next must leave both keywords in capitals.
  ASSERT_TRUE(PumpUntil([&] { return core.GetWholeText().Str() == u"select x from y" || core.GetWholeText().Str() == u"SELECT x FROM y"; }, 5000));
  PressKey(&editor, ' ');
  Pump(100);
  EXPECT_EQ(core.GetWholeText().Str(), u"SELECT x FROM y ");
  Pump(200);
  Screenshot("mdx_dialog_typed");
  int x = 0, y = 0;
  core.PointFromPosition({1, 0}, x, y);
  const wxColour keyword = PixelAt(&editor, wxPoint(x + 2, y + 8));
  bool blue_found = false;
  // A single pixel may fall between the strokes of a letter, so an area five characters wide is
  // searched until one pixel matches. Pure blue (0, 0, 255) passes; black fails on blue and white
  // fails on red.
  for (int dx = 0; dx < core.Metrics().char_width * 5 && !blue_found; ++dx) {
    for (int dy = 2; dy < core.Metrics().line_height - 2 && !blue_found; ++dy) {
      const wxColour pixel = PixelAt(&editor, wxPoint(kMarginWidth + dx, y + dy));
      blue_found = pixel.Blue() > 150 && pixel.Red() < 100 && pixel.Green() < 100;
    }
  }
  EXPECT_TRUE(blue_found) << "a keyword pixel is blue";
  (void)keyword;

  PressKey(&editor, 'Z', wxMOD_CONTROL);
  // The first undo turns "SELECT x FROM y " into "SELECT x FROM y"; the second takes y together
  // with the space before it.
  PressKey(&editor, 'Z', wxMOD_CONTROL);
  Pump(100);
  EXPECT_EQ(core.GetWholeText().Str(), u"SELECT x FROM") << "two undos remove the space, then y";

  // Enter after a tab-indented line keeps the indentation.
  core.SelectAllText();
  TypeText(&editor, "\tabc");
  PressKey(&editor, WXK_RETURN);
  Pump(100);
  EXPECT_EQ(core.GetWholeText().Str(), u"\tabc\r\n\t");

  // A drag across three lines selects them; a margin click selects one line.
  core.SelectAllText();
  core.OnCommand(ID_EDIT_DELETE_CHAR);
  core.InsertWithUndo(0, 0, u"line one\r\nline two\r\nline three\r\nline four", kActionText);
  const int line_height = core.Metrics().line_height;
  Drag(&editor, wxPoint(kMarginWidth + 2, 4), wxPoint(kMarginWidth + 4 * core.Metrics().char_width, 2 * line_height + 4));
  Pump(100);
  EXPECT_EQ(core.OrderedSelStart(), (SEditPos{0, 0}));
  EXPECT_EQ(core.OrderedSelEnd().line, 2);
  Click(&editor, wxPoint(4, line_height + 4));
  Pump(100);
  EXPECT_EQ(core.OrderedSelStart(), (SEditPos{0, 1}));
  EXPECT_EQ(core.OrderedSelEnd(), (SEditPos{0, 2}));

  // Copy: the text with LF and the coloured HTML.
  core.SelectAllText();
  core.OnCommand(ID_EDIT_DELETE_CHAR);
  core.InsertWithUndo(0, 0, u"SELECT x\r\nFROM y", kActionText);
  core.SelectAllText();
  PressKey(&editor, 'C', wxMOD_CONTROL);
  Pump(100);
  {
    // The guard lives in its own block so that the clipboard is given back before the rest of the
    // test goes on.
    pelmaris::ui::ClipboardGuard locker;
    ASSERT_TRUE(!!locker);
    wxTextDataObject text;
    ASSERT_TRUE(wxTheClipboard->GetData(text));
    EXPECT_EQ(text.GetText(), "SELECT x\nFROM y");
    wxHTMLDataObject html;
    ASSERT_TRUE(wxTheClipboard->GetData(html));
    const wxString value = html.GetHTML();
    EXPECT_TRUE(value.Contains("font-family:Courier New;font-size:10pt;")) << value;
    EXPECT_TRUE(value.Contains("#0000FF")) << value;
    EXPECT_TRUE(value.Contains("&ensp;") && value.Contains("<BR>")) << value;
  }

  // The tree: the cube, its dimensions, members on expansion; a dragged name lands in the query.
  wxTreeCtrl* tree = window.Tree();
  wxTreeItemIdValue cookie;
  const wxTreeItemId cube_item = tree->GetFirstChild(tree->GetRootItem(), cookie);
  ASSERT_TRUE(cube_item.IsOk());
  EXPECT_EQ(tree->GetItemText(cube_item), "sales");
  EXPECT_TRUE(tree->IsBold(cube_item));
  const wxTreeItemId time_item = ChildNamed(tree, cube_item, "Time");
  ASSERT_TRUE(time_item.IsOk());
  ClickItem(tree, time_item);
  PressKey(tree, WXK_RIGHT);  // expands, running the query
  // Key press and expansion go through the event loop, so the test polls for direct children
  // before it looks for the year.
  ASSERT_TRUE(PumpUntil([&] { return tree->GetChildrenCount(time_item, false) > 0; }, 5000));
  const wxTreeItemId year = ChildNamed(tree, time_item, "1997");
  ASSERT_TRUE(year.IsOk());
  EXPECT_TRUE(tree->ItemHasChildren(year));
  core.SelectAllText();
  core.OnCommand(ID_EDIT_DELETE_CHAR);
  // Column 7 lies between the two spaces after SELECT, so the dropped name ends up with one space
  // on either side.
  core.InsertWithUndo(0, 0, u"SELECT  ON 0", kActionText);
  int drop_x = 0, drop_y = 0;
  core.PointFromPosition({7, 0}, drop_x, drop_y);
  DragTreeItemTo(tree, year, &editor, wxPoint(drop_x + 1, drop_y + core.Metrics().line_height / 2));
  EXPECT_EQ(core.GetWholeText().Str(), u"SELECT [Time].[All Time].[1997] ON 0");
  EXPECT_FALSE(editor.GetDropTarget()->GetDataObject()->IsSupported(wxDF_FILENAME)) << "a file list is refused";
  Pump(200);
  Screenshot("mdx_dialog_tree");

  // The splitter follows a drag and is saved with the placement.
  const int centre = (logic.m_rcSplitter.left + logic.m_rcSplitter.right) / 2;
  Drag(&window, wxPoint(centre, 200), wxPoint(centre + 80, 200));
  Pump(100);
  EXPECT_EQ((logic.m_rcSplitter.left + logic.m_rcSplitter.right) / 2, centre + 80);
  EXPECT_EQ(window.Tree()->GetSize().x, logic.m_rcSplitter.left);
  // GetRight() and GetBottom() name the last pixel inside the rectangle, while the placement takes
  // the edge just past it: x = 100 with width 500 gives 599, plus 1 is 600.
  logic.SavePlacement({window.GetRect().x, window.GetRect().y, window.GetRect().GetRight() + 1, window.GetRect().GetBottom() + 1});
  EXPECT_EQ(pelmaris::core::GetProfileInt(u"MdxDialog", u"SplitterPosition", 0), centre + 80);
  Screenshot("mdx_dialog_splitter");
  // A second dialog, created while the first still exists, must take its splitter and size from
  // what was just saved.
  CMdxDlg again_logic(u"");
  CMdxDlgWindow again(nullptr, again_logic);
  EXPECT_EQ((again_logic.m_rcSplitter.left + again_logic.m_rcSplitter.right) / 2, centre + 80) << "the saved splitter";
  EXPECT_EQ(again.GetSize(), window.GetSize()) << "the saved placement";
}

// Paste is offered only while the clipboard holds text; then it pastes that text.
TEST_F(EditorDialogs, MdxDialogPasteIsEnabledOnlyWhileTheClipboardHoldsText) {
  CMdxDlg logic(u"/nonexistent/cube.cub");
  CMdxDlgWindow window(nullptr, logic);
  ShowAndWait(&window);
  const int paste = pelmaris::ui::ToMenuId(ID_EDIT_PASTE);
  // The clipboard takes ownership of the object passed to SetData, so nothing here deletes it.
  const auto put = [](wxDataObject* data) {
    pelmaris::ui::ClipboardGuard locker;
    ASSERT_TRUE(!!locker);
    wxTheClipboard->SetData(data);
  };
  struct Case {
    const char* what;
    // A factory rather than an object, so the data is created only when its turn comes and goes
    // straight to the clipboard.
    std::function<wxDataObject*()> data;  // null: an empty clipboard
    bool enabled;
  };
  const Case cases[] = {
      {"empty", nullptr, false},
      {"a palette, no text", [] { return new wxCustomDataObject(wxDataFormat("PELMARIS_PALETTE_FORMAT")); }, false},
      {"text", [] { return new wxTextDataObject("[Measures].[Unit Sales]"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.data) {
      put(c.data());
    } else {
      pelmaris::ui::ClipboardGuard locker;
      wxTheClipboard->Clear();
    }
    // The tool's state is brought up to date while events are processed, not by the clipboard call
    // itself, so it is polled for up to 3 s.
    EXPECT_TRUE(PumpUntil([&] { return window.ToolBar()->GetToolEnabled(paste) == c.enabled; }, 3000));
  }
  window.Editor().SetFocus();
  wxCommandEvent click(wxEVT_TOOL, paste);
  // Sends the toolbar's command straight to the dialog, with the focus already in the editor,
  // instead of clicking the tool.
  window.ProcessWindowEvent(click);
  EXPECT_TRUE(PumpUntil([&] { return window.Editor().Core().GetWholeText().Find(u"[Measures].[Unit Sales]") >= 0; }, 3000));
}

TEST_F(EditorDialogs, EscapeClosesTheMdxDialogAndHandsTheTextBack) {
  WhenModal([](wxWindow* dialog) {
    CMyEditor* editor = dynamic_cast<CMyEditor*>(dialog->FindWindow(CMyEditor::kEditorId));
    ASSERT_TRUE(editor);
    MoveInto(editor);
    Click(editor, wxPoint(200, 8));
    // Ctrl+End puts the caret behind the last character wherever the click landed, so the typed
    // text is appended.
    PressKey(editor, WXK_END, wxMOD_CONTROL);
    TypeText(editor, " where");
    Pump(100);
    Screenshot("mdx_dialog_missing_cube");
    PressKey(editor, WXK_ESCAPE);
  });
  // As the grid's MDX button opens it.
  const CString result = WindowedServices().editMdxQuery(u"/nonexistent/cube.cub", u"select\nx");
  EXPECT_EQ(result.Str(), u"select\r\nx where");
}

// Through the windowed services, as the grid's HTML button opens it: Import an LF file saved
// as UTF-8 without a mark (as Linux editors save it), close, accept the question; the Polish
// text reads as written, and every case variant of the reference becomes the bare name.
TEST_F(EditorDialogs, HtmlDialogImportsAnLfFileAndReducesReferences) {
  RegisterDesignerDialogWindows();
  const std::string path = TestHome() + "/template.htm";
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before the import reads it.
  std::ofstream(path) << "<html>\n<p>Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84</p>\n"
                         "<img src=\"images/logo.gif\">\n<IMG SRC=\"Images/Logo.GIF\">\n</html>\n";
  auto& services = pelmaris::ui::CWinAppEx::Get()->GetUiServices();
  // The answer is queued before the dialog opens, ready for the moment OnImport asks for a file.
  services.QueueFileAnswer(wxString::FromUTF8(path));
  bool asked = false;
  WhenModal([&](wxWindow* dialog) {
    EXPECT_EQ(static_cast<wxDialog*>(dialog)->GetTitle(), "HTML Template");
    CMyEditor* editor = dynamic_cast<CMyEditor*>(dialog->FindWindow(CMyEditor::kEditorId));
    ASSERT_TRUE(editor);
    static_cast<CHTMLDlgWindow*>(dialog)->OnImport();
    Pump(100);
    // Five line ends make six lines, as the empty one after the last line end counts.
    EXPECT_EQ(editor->Core().LineCount(), 6) << "LF line ends break lines";
    Screenshot("html_dialog_imported");
    // Set up before Escape is pressed, because the question appears while the dialog is closing;
    // asked records that it really came up.
    WhenDialog("Find And Replace", [&](wxDialog* question) {
      asked = true;
      Screenshot("html_dialog_question");
      Click(question->FindWindow(IDOK));
    });
    MoveInto(editor);
    PressKey(editor, WXK_ESCAPE);
  });
  const CString text = WindowedServices().editHtmlTemplate(u"old");
  EXPECT_TRUE(asked);
  // Both spellings of the path end as "logo.gif", while the tags keep their own case. Nothing
  // remains of the initial text "old", which the import replaced.
  EXPECT_EQ(text.Str(), u"<html>\r\n<p>Zażółć gęślą jaźń</p>\r\n<img src=\"logo.gif\">\r\n<IMG SRC=\"logo.gif\">\r\n</html>\r\n");
}

}  // namespace
