/*
 * Tests the contents pane inside a real frame, with its pages loaded in the real web pane. The
 * fixture builds a project with one empty query; each test adds what it needs, shows the frame,
 * sends preview requests or clicks links, and reads the page back by running scripts in it. Pages
 * load in their own time, so results are polled for with PumpUntil before they are checked. The
 * tests of table previews also need the built script host.
 */
#include "designer/shell/ui/ContentsView.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>

#include <filesystem>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/Criteria.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/ShellIds.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::ui::testing::ClickLink;
using pelmaris::ui::testing::PumpUntil;

// A frame that records the link commands reaching it.
class LinkFrame : public pelmaris::ui::CFrameWndEx {
 public:
  LinkFrame() : CFrameWndEx("Contents", wxRect(0, 0, 900, 700)) {
    // Recording the ids, not just counting them, lets a test tell which tile was clicked and in
    // what order.
    ON_COMMAND_RANGE(ID_LINK_ACCESS, ID_LINK_OLEDB, [this](UINT id) { commands.push_back(id); });
  }
  std::vector<UINT> commands;
};

// The document is a member and outlives the frame and view, which hold pointers to it.
class ContentsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    query_ = AddQuery(doc_, u"Query1");
    doc_.m_nCurrentQuery = 0;
    frame_ = new LinkFrame();
    frame_->SetDocument(&doc_);
    view_ = new CContentsView(frame_, &doc_);
    // Stands in for the shell's diagram pane and records the last request.
    view_->m_fnShowDiagramPane = [this](bool show) { diagram_shown_ = show; };
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
  }
  void TearDown() override {
    // The view lets go of the document before the frame is destroyed. A frame's Destroy is carried
    // out later by the event loop, so the pump gives it time while doc_ still exists.
    view_->DetachDocument();
    frame_->Destroy();
    pelmaris::ui::testing::Pump(50);
  }

  // A script that fails gives a text no test expects, so a poll goes on waiting and a check fails
  // visibly.
  wxString Eval(const wxString& script) { return view_->GetPane().RunScript(script).value_or("<failed>"); }
  // While a page is loading it may have no body yet; that reads as empty text.
  wxString BodyText() { return Eval("document.body ? document.body.innerText : ''"); }

  CTarnwickDoc doc_;
  CQuery* query_ = nullptr;
  LinkFrame* frame_ = nullptr;
  CContentsView* view_ = nullptr;
  // Empty until the view first asks, so comparing it with false also proves that the view asked at
  // all.
  std::optional<bool> diagram_shown_;
};

TEST_F(ContentsViewTest, StartPageTilesPostTheirCommandsAndDoNotNavigate) {
  frame_->InitialUpdateFrame(true);
  ASSERT_TRUE(PumpUntil([&] { return Eval("document.title + document.body.innerText").Contains("Select a data source"); }));
  EXPECT_EQ(diagram_shown_, false);
  EXPECT_TRUE(view_->GetPane().GetCurrentUrl().Lower().EndsWith("tutorial.htm"));
  pelmaris::ui::testing::Screenshot("designer_contents_start_page");

  ASSERT_TRUE(ClickLink(view_->GetPane(), "sybaseads.htm"));
  // The command is posted, so it arrives only once events are pumped.
  ASSERT_TRUE(PumpUntil([&] { return !frame_->commands.empty(); }));
  EXPECT_EQ(frame_->commands, std::vector<UINT>{ID_LINK_ODBC});
  ASSERT_TRUE(ClickLink(view_->GetPane(), "excel.htm"));
  ASSERT_TRUE(PumpUntil([&] { return frame_->commands.size() == 2; }));
  EXPECT_EQ(frame_->commands.back(), ID_LINK_TEXT_FILES);
  // Still the start page after two clicks: the links were turned into commands and not followed.
  EXPECT_TRUE(view_->GetPane().GetCurrentUrl().Lower().EndsWith("tutorial.htm"));
}

TEST_F(ContentsViewTest, PreviewRequestsFollowTheSettings) {
  // One table is enough to get the blank page and the diagram pane, where an empty query gets the
  // start page.
  AddTable(*query_, u"Sales");
  frame_->InitialUpdateFrame(true);
  ASSERT_TRUE(PumpUntil([&] {
    // The address can change before the page is finished, so both are awaited.
    return view_->GetPane().GetCurrentUrl().Lower().EndsWith("blank.htm") && Eval("document.readyState") == "complete";
  }));
  EXPECT_EQ(diagram_shown_, true);

  doc_.m_bShowPreview = false;
  view_->GetWndRef().SendMessage(WM_UPDATE_PREVIEW, kPreviewCube, kPreviewIfChanged);
  ASSERT_TRUE(PumpUntil([&] { return BodyText().Contains("show preview"); }));

  // A disabled pane ignores every request, whatever the preview flag says.
  view_->SetContentsEnabled(false);
  doc_.m_bShowPreview = true;
  view_->GetWndRef().SendMessage(WM_UPDATE_PREVIEW, kPreviewReset, kPreviewIfChanged);
  // That nothing happens cannot be polled for; the pump gives a wrongly accepted request time to
  // change the page.
  pelmaris::ui::testing::Pump(300);
  EXPECT_TRUE(BodyText().Contains("show preview"));

  // The pane's own link switches the preview back on (and does not navigate).
  view_->SetContentsEnabled(true);
  // Off again, so that the wait below can only be ended by the link. No request is sent, so the
  // page with the link is still the one shown.
  doc_.m_bShowPreview = false;
  ASSERT_TRUE(ClickLink(view_->GetPane(), "showpreview.htm"));
  ASSERT_TRUE(PumpUntil([&] { return doc_.m_bShowPreview; }));
  EXPECT_FALSE(view_->GetPane().GetCurrentUrl().Lower().EndsWith("showpreview.htm"));
}

// The selected table's preview runs in the real script host and its rows replace the wait
// picture.
TEST_F(ContentsViewTest, TablePreviewShowsTheRows) {
  const CString host = CString(PELMARIS_BIN_DIR) + u"/cscript";
  if (!std::filesystem::exists(host.ToUtf8())) PELMARIS_MISSING_PEER("the script host is not built");
  SetScriptHostPath(host);
  TempFolder data;
  // The angle brackets and the ampersand would be lost or altered if the rows went into the page
  // as markup; the checks below read them back unchanged.
  WriteBytes(data.File("stores.csv"), "id,city\r\n1,Salem <OR>\r\n2,Tacoma & Co\r\n");
  CTable* stores = AddTextTable(*query_, u"stores.csv", {data.File("stores.csv")}, u",");
  AddField(*stores, u"id", kAdDouble);
  AddField(*stores, u"city");
  query_->m_pSelectedTable = stores;
  frame_->InitialUpdateFrame(true);

  // The forced request does not depend on whether anything has changed since the last preview.
  view_->GetWndRef().PostMessage(WM_UPDATE_PREVIEW, kPreviewTable, kPreviewForce);
  ASSERT_TRUE(PumpUntil([&] { return BodyText().Contains("Tacoma & Co"); }));
  EXPECT_TRUE(BodyText().Contains("Salem <OR>"));
  EXPECT_TRUE(BodyText().Contains("Preview of table: stores.csv"));
  EXPECT_EQ(Eval("document.body.style.backgroundColor"), "lightgrey");
  pelmaris::ui::testing::Screenshot("designer_contents_table_preview");
}

// A table over two files and a pattern naming the files of another folder, filtered: the pane
// shows the rows the build reads, and after a rename the new name, not the page of before.
TEST_F(ContentsViewTest, ATableOfSeveralFilesShowsItsFilteredRowsAndFollowsARename) {
  const CString host = CString(PELMARIS_BIN_DIR) + u"/cscript";
  if (!std::filesystem::exists(host.ToUtf8())) PELMARIS_MISSING_PEER("the script host is not built");
  SetScriptHostPath(host);
  TempFolder data;
  std::filesystem::create_directories(data.File("Łódź Ø").ToUtf8());
  // Five rows in three files, two of them C002. With the filter C001, Ł004 and Ø003 remain, one
  // from each file, so each file must have been read.
  WriteBytes(data.File("umsatz_2023.csv"), "Artikel;Preis\r\nC001;1,50\r\nC002;2,25\r\n");
  WriteBytes(data.File("umsatz_2024.csv"), "Artikel;Preis\r\nŁ004;3,75\r\n");
  WriteBytes(data.File("Łódź Ø/part1.csv"), "Artikel;Preis\r\nØ003;10,00\r\nC002;2,25\r\n");
  // Two files by name and one by pattern; the folder's name has letters outside ASCII, so the path
  // is tested as well as the contents.
  CTable* umsatz = AddTextTable(
      *query_, u"umsatz", {data.File("umsatz_2023.csv"), data.File("umsatz_2024.csv"), data.File("Łódź Ø/part*.csv")}, u";");
  umsatz->m_strSourceName.Empty();  // a table of several files has none
  // Code page 65001 is UTF-8, the encoding the files are written in.
  umsatz->m_strCharacterSet = u"65001";
  CField* artikel = AddField(*umsatz, u"Artikel");
  AddField(*umsatz, u"Preis");
  auto criterion = std::make_unique<CCriteria>();
  criterion->m_pField = artikel;
  criterion->m_nGroup = 1;
  criterion->m_strOperator = u"does not equal";
  criterion->m_strValue = u"C002";
  query_->m_criterias.Add(std::move(criterion));
  query_->m_pSelectedTable = umsatz;
  frame_->InitialUpdateFrame(true);

  view_->GetWndRef().PostMessage(WM_UPDATE_PREVIEW, kPreviewTable, kPreviewForce);
  // Ø003 comes only from the file the pattern finds, so seeing it shows the pattern was resolved.
  ASSERT_TRUE(PumpUntil([&] { return BodyText().Contains("Ø003") && BodyText().Contains("Preview of table: umsatz"); }))
      << BodyText();
  const wxString body = BodyText();
  for (const char* shown : {"C001", "1,50", "Ł004"}) EXPECT_TRUE(body.Contains(wxString::FromUTF8(shown))) << shown;
  // C002 stands in the first and the third file, so the filter has to hold beyond the first one.
  EXPECT_FALSE(body.Contains("C002"));
  pelmaris::ui::testing::Screenshot("designer_contents_several_files");

  umsatz->m_strDisplayName = u"verkauf";
  // Not forced: the new name by itself must count as a change.
  view_->GetWndRef().PostMessage(WM_UPDATE_PREVIEW, kPreviewTable, kPreviewIfChanged);
  ASSERT_TRUE(PumpUntil([&] { return BodyText().Contains("Preview of table: verkauf"); })) << BodyText();
}

// The script's error line is wrapped inside the pane, so that a long message can be read.
TEST_F(ContentsViewTest, APreviewErrorWrapsInsideThePane) {
  const CString host = CString(PELMARIS_BIN_DIR) + u"/cscript";
  if (!std::filesystem::exists(host.ToUtf8())) PELMARIS_MISSING_PEER("the script host is not built");
  SetScriptHostPath(host);
  TempFolder data;
  CTable* stores = AddTable(*query_, u"stores", 2, kSourceTextFiles);
  stores->m_strConnectionString =
      u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + ###PATH### + \"\"\";Extended Properties=text;";
  // 184 characters without a space, so the message fits only if the pane breaks lines inside a
  // word.
  std::string gone(180, 'x');
  gone.append(".csv");
  stores->m_arrSourceFiles.Add(data.File(gone));  // gone: the message names it
  stores->m_nTextFormat = 1;
  stores->m_strFieldDelimiter = u",";
  AddField(*stores, u"id", kAdDouble);
  query_->m_pSelectedTable = stores;
  frame_->InitialUpdateFrame(true);

  view_->GetWndRef().PostMessage(WM_UPDATE_PREVIEW, kPreviewTable, kPreviewForce);
  // The error is shown in a pre element; its appearance marks the end of the failed preview.
  ASSERT_TRUE(PumpUntil([&] { return Eval("document.querySelector('pre') ? 'yes' : 'no'") == "yes"; }));
  pelmaris::ui::testing::Pump(200);
  // A line that did not wrap would make the element's content wider than the visible page.
  EXPECT_EQ(Eval("document.querySelector('pre').scrollWidth <= document.documentElement.clientWidth ? 'fits' : "
                 "'cut'"),
            "fits")
      << BodyText();
  pelmaris::ui::testing::Screenshot("designer_contents_preview_error");
}

}  // namespace
