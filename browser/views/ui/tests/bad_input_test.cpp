// Outside input the browser's window must survive: member and measure names full of markup,
// brackets, quotes and line breaks, and cube files that are not cubes.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include <wx/event.h>

#include "browser/views/ui/tests/browser_window_test_support.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using browser_window_test::BrowserWindowTest;
using browser_window_test::Href;
using browser_window_test::PageText;
using ui_testing::ClickLink;
using ui_testing::Pump;
using ui_testing::PumpUntil;

constexpr const char16_t* kTop = u"[Product].[All Products]";

struct OddMember {
  const char16_t* caption;
  const char* in_workbook;  // the shared string as the package writes it
};
const OddMember kMembers[] = {
    {u"A<b>&\"c\"", "<t>A&lt;b&gt;&amp;\"c\"</t>"},
    {u"x]]y", "<t>x]]y</t>"},
    {u"#%\u00e9", "<t>#%\xC3\xA9</t>"},
    {u"<script>", "<t>&lt;script&gt;</t>"},
    {u"two\r\nlines", "two_x000D_\nlines</t>"},
};

CString UniqueName(const CString& caption) {
  CString escaped = caption;
  escaped.Replace(u"]", u"]]");
  return CString(kTop) + u".[" + escaped + u"]";
}

// The text of the link's element as the page holds it (no layout: line breaks kept), once the
// page is whole: while it is still being parsed a link can be there before its text.
std::optional<wxString> LinkText(pelmaris::ui::HtmlPane& pane, const wxString& href) {
  if (pane.IsLoading()) return std::nullopt;
  wxString quoted = href;
  quoted.Replace("\\", "\\\\");
  quoted.Replace("'", "\\'");
  const wxString script = "(function(){if(document.readyState!=='complete')return '\\u0000loading';"
                          "var links=document.querySelectorAll('a');for(var i=0;i<links.length;i++){"
                          "if(links[i].getAttribute('href')==='" + quoted + "')return links[i].textContent;}"
                          "return '\\u0000missing';})()";
  std::optional<wxString> text = pane.RunScript(script);
  if (text && text->StartsWith(wxString(wxUniChar(0)))) return std::nullopt;
  return text;
}

// The event a file dropped from a file manager gives (the event owns the array).
void Drop(wxWindow* window, const CString& path) {
  wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, new wxString[1]{pelmaris::ui::ToWx(path)});
  drop.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(drop);
}

class BadInputTest : public BrowserWindowTest {
 protected:
  CString BuildOddCube() {
    std::vector<std::vector<std::u16string>> rows;
    // Region comes first, so the first layout has it on rows and Product is put there by hand.
    for (const OddMember& member : kMembers) rows.push_back({u"north", member.caption, u"item", u"3"});
    browser_test::VectorSource source({u"region", u"name", u"item", u"net"}, rows);
    pelmaris::olap::testing::BuildAndOpen(
        folder_,
        u"CREATE CUBE [Odd] ( DIMENSION [Region],LEVEL [All Regions] TYPE ALL ,LEVEL [Region] "
        u",DIMENSION [Product],LEVEL [All Products] TYPE ALL ,LEVEL [Name] ,LEVEL [Item] "
        u",MEASURE [Net \"sales\"] FUNCTION SUM TYPE DBTYPE_R8)",
        u"INSERT INTO [Odd]([Region].[Region],[Product].[Name],[Product].[Item],Measures.[Net \"sales\"]) "
        u"SELECT region,name,item,net FROM [t]",
        source, "odd.cub");
    return CString((folder_ / "odd.cub").string());
  }
  CString WriteDamagedCube() {
    const auto path = folder_ / "damaged.cub";
    browser_test::WriteBytes(path, std::string("PELMARIS CUBE?\0\x01\x02 not a cube at all", 36));
    return CString(path.string());
  }

  browser_test::TempFolder folder_;
};

TEST_F(BadInputTest, OddNamesShowLiterallyDrillExactlyAndExportUnchanged) {
  CMainFrame& frame = Open(BuildOddCube());
  frame.RouteCommand(ID_VIEW_TABLE);
  ASSERT_TRUE(browser_window_test::PageHas(FieldList(), "Net \"sales\""));
  ASSERT_TRUE(browser_window_test::ImagesLoaded(FieldList()));
  ASSERT_TRUE(ClickLink(FieldList(), Href(u"HOME.HTM", u"rows", kTop)));
  ASSERT_TRUE(PumpUntil([&] { return doc_->GetRowsAxis() == CString(kTop); }));
  for (const OddMember& member : kMembers) {
    const CString unique = UniqueName(member.caption);
    SCOPED_TRACE(unique.ToUtf8());
    std::optional<wxString> text;
    ASSERT_TRUE(PumpUntil([&] { return (text = LinkText(Grid(), Href(u"HOME2.HTM", u"rows", unique))).has_value(); }))
        << PageText(Grid());
    // A page keeps no bare CR: the parser turns CR LF into LF.
    CString expected = member.caption;
    expected.Replace(u"\r\n", u"\n");
    EXPECT_EQ(pelmaris::ui::ToCString(*text), expected);
  }
  ui_testing::Screenshot("browser_odd_names");
  const auto workbook = ExportFromTheWindow();
  ASSERT_FALSE(workbook.empty());
  const std::string strings = browser_window_test::PackagePart(workbook, "xl/sharedStrings.xml");
  for (const OddMember& member : kMembers) EXPECT_NE(strings.find(member.in_workbook), std::string::npos) << strings;

  for (const OddMember& member : kMembers) {
    const CString unique = UniqueName(member.caption);
    SCOPED_TRACE(unique.ToUtf8());
    doc_->SetRowsAxis(kTop, true);
    doc_->UpdateAllViews(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ClickLink(Grid(), Href(u"HOME2.HTM", u"rows", unique)); }));
    EXPECT_TRUE(PumpUntil([&] { return doc_->GetRowsAxis() == unique; })) << doc_->GetRowsAxis().ToUtf8();
    EXPECT_TRUE(browser_window_test::PageHas(Grid(), "item"));
  }
  EXPECT_TRUE(Messages().empty());
}

// Dropped on the window: the message, then the cube that was open, as it was.
TEST_F(BadInputTest, DamagedCubeDroppedOnTheWindow) {
  const CString good = browser_test::BuildSalesCube(folder_);
  CMainFrame* frame = &Open(good);
  auto& doc = static_cast<CPelmarisReaderDoc&>(*frame->GetActiveDocument());
  frame->RouteCommand(ID_VIEW_TABLE);
  ASSERT_TRUE(PumpUntil([&] { return PageText(frame->GetProjectView().GetPane()).find("Store") != std::string::npos; }));
  ASSERT_TRUE(browser_window_test::PageHas(static_cast<CTableView*>(frame->GetResultView(1))->GetPane(), "1997"));

  const CString damaged = WriteDamagedCube();
  Drop(frame, damaged);
  Pump(300);
  const std::vector<CString> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Find(damaged + u" could not be opened:\r\n"), 0) << messages[0].ToUtf8();
  EXPECT_EQ(doc.GetPathName(), good);
  Pump(300);
  EXPECT_NE(PageText(frame->GetProjectView().GetPane()).find("Store"), std::string::npos);
  EXPECT_NE(PageText(static_cast<CTableView*>(frame->GetResultView(1))->GetPane()).find("1997"), std::string::npos);
  ui_testing::Screenshot("browser_damaged_drop");

  // The window opens the next good cube as usual.
  Drop(frame, good);
  EXPECT_EQ(doc.GetPathName(), good);
  EXPECT_TRUE(PumpUntil([&] { return PageText(frame->GetProjectView().GetPane()).find("Store") != std::string::npos; }));
  frame->Close(true);
  Pump(100);
}

// The geometry of another program's mapped top-level window of that title (X tools read it).
// The whole tree is searched: a window manager puts each top-level window inside a frame of its
// own.
std::optional<wxRect> MappedWindow(const std::string& title) {
  FILE* tree = ::popen("xwininfo -root -tree 2>/dev/null", "r");
  if (!tree) return std::nullopt;
  std::vector<std::string> ids;
  char line[1024];
  const std::string quoted = "\"" + title + "\"";
  while (std::fgets(line, sizeof line, tree)) {
    const std::string text(line);
    if (text.find(quoted) != std::string::npos) ids.push_back(text.substr(text.find("0x"), text.find(' ', text.find("0x")) - text.find("0x")));
  }
  ::pclose(tree);
  for (const std::string& id : ids) {
    FILE* info = ::popen(("xwininfo -id " + id + " 2>/dev/null").c_str(), "r");
    if (!info) continue;
    std::string all;
    while (std::fgets(line, sizeof line, info)) all += line;
    ::pclose(info);
    std::smatch found;
    if (all.find("IsViewable") == std::string::npos ||
        !std::regex_search(all, found, std::regex("Absolute upper-left X: +(-?\\d+)[\\s\\S]*Absolute upper-left Y: +(-?\\d+)"
                                                  "[\\s\\S]*Width: (\\d+)[\\s\\S]*Height: (\\d+)"))) {
      continue;
    }
    return wxRect(std::stoi(found[1]), std::stoi(found[2]), std::stoi(found[3]), std::stoi(found[4]));
  }
  return std::nullopt;
}

// On the command line: the message box, then the program ends without its window.
TEST_F(BadInputTest, DamagedCubeOnTheCommandLineEndsAfterItsMessage) {
  const CString damaged = WriteDamagedCube();
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(PELMARIS_BIN_DIR) + u"/brisova", damaged};
  options.stdout_file = CString((folder_ / "out.txt").string());
  options.stderr_file = CString((folder_ / "err.txt").string());
  pelmaris::core::Process brisova;
  ASSERT_TRUE(brisova.Start(options));
  std::optional<wxRect> box;
  EXPECT_TRUE(PumpUntil([&] { return (box = MappedWindow("Pelmaris Reader")).has_value() || !brisova.IsRunning(); }, 30000));
  ASSERT_TRUE(box.has_value()) << browser_test::ReadBytes(folder_ / "err.txt");
  EXPECT_LT(box->width, 900);  // the box, not the main window
  ui_testing::Screenshot("browser_damaged_command_line");
  ui_testing::PressKeyAt(*box, WXK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return !brisova.IsRunning(); }, 15000));
  if (brisova.IsRunning()) brisova.Terminate();
  EXPECT_FALSE(MappedWindow("Pelmaris Reader").has_value());
}

}  // namespace
