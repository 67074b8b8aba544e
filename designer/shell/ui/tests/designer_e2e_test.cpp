// The designer's window on a copy of the FoodMart sample project, with the real document
// template, script host, cube engine and pages: the caption, the cube preview's rows, the
// preview setting kept through Save and a reopen from Recent Projects, and F7 building a cube
// that the sample's pivot script reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/ui/tests/designer_app_test.h"
#include "designer/shell/ui/MainFrame.h"
#include "designer/shell/ui/TarnwickApp.h"
#include "designer/shell/ui/WindowedDesignerServices.h"
#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "platform/core/wnd_ref.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/core/tests/missing_peer.h"
#include "samples/foodmart/foodmart_project.h"

namespace {

using pelmaris::ui::testing::ClickLink;
using pelmaris::ui::testing::InPopup;
using pelmaris::ui::testing::PageText;
using pelmaris::ui::testing::PopupItem;
using pelmaris::ui::testing::PressKey;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;
using pelmaris::ui::testing::Screenshot;

struct PageRead {
  long rows = 0;
  wxString text;
};

// The page's rows and text, read in one script once its document is complete (the last row
// parsed); nothing while it still loads.
std::optional<PageRead> ReadCompletePage(pelmaris::ui::HtmlPane& pane) {
  const wxString reply =
      pane.RunScript("document.readyState == 'complete' && document.body ? "
                     "document.getElementsByTagName('tr').length + '\\n' + document.body.innerText : ''")
          .value_or("");
  PageRead page;
  if (!reply.BeforeFirst('\n').ToLong(&page.rows)) return std::nullopt;
  page.text = reply.AfterFirst('\n');
  return page;
}

// Runs the calls posted so far (messages to the views among them): posted calls keep their order.
bool RunPostedCalls() {
  auto done = std::make_shared<bool>(false);
  pelmaris::core::MessageLoop::Current().Post([done] { *done = true; });
  return PumpUntil([done] { return *done; });
}

// What cscript printed for the script and its arguments.
std::string RunHost(const TempFolder& folder, const std::vector<CString>& arguments) {
  pelmaris::core::ProcessOptions options;
  options.argv = {BinFile(u"cscript"), u"//nologo"};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.stdout_file = folder.File("host.out");
  options.stderr_to_stdout = true;
  pelmaris::core::Process host;
  if (!host.Start(options)) return "the script host did not start";
  host.Wait();
  return ReadBytes(folder.File("host.out"));
}

class DesignerEndToEnd : public DesignerAppTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(BinFile(u"cscript").ToUtf8())) PELMARIS_MISSING_PEER("the script host is not built");
    SetScriptHostPath(BinFile(u"cscript"));
    // As the program does when its script host (and so the cube engine) is installed.
    pelmaris::core::RegisterClassesRootKey(u"MSOLAP.2\\Clsid");
    RegisterCubeBuildWindows();
    StartDesigner(6);
    project_ = folder_.File("Sales.cubproj");
    SaveProjectFile(*MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR)), project_);
  }
  pelmaris::ui::HtmlPane& Pane() const { return Frame().GetContentsView().GetPane(); }
  void PostUpdatePreview() const {
    Frame().GetContentsView().GetWndRef().PostMessage(WM_UPDATE_PREVIEW, kPreviewCube, kPreviewForce);
  }
  // Opens the first entry of the ribbon's Recent Projects menu.
  std::vector<PopupItem> OpenFirstRecentProject() {
    auto& ribbon = Frame().GetRibbon();
    const wxRect rect = ribbon.GetButtonRect(CMainFrame::kRecentButton);
    const auto open = [&] {
      pelmaris::ui::testing::Click(ribbon.FindButtonBar(CMainFrame::kRecentButton),
                                   rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 3));
    };
    return InPopup(open, [](const std::vector<PopupItem>& items) { return items.empty() ? -1 : 0; });
  }

  TempFolder folder_;
  CString project_;
};

TEST_F(DesignerEndToEnd, PreviewSaveReopenFromRecentAndBuild) {
  ASSERT_NE(app_->OpenDocumentFile(project_), nullptr);
  pelmaris::ui::testing::ShowAndWait(&Frame());
  EXPECT_EQ(Frame().GetTitle(), "Sales - Pelmaris Writer");
  ASSERT_TRUE(pelmaris::ui::testing::WaitLoaded(Pane()));

  // The pane shows the wait picture while the previews asked for on opening run: the cube's, from
  // the tree, and the table's, from the diagram once the window manager hands the window the
  // focus (a table preview asked for while the cube's runs replaces the cube's page when that
  // ends). As a user, wait for the window to be active and a preview to show, then ask for the
  // cube's: it runs afresh, and its page is the one read.
  ASSERT_TRUE(PumpUntil([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == &Frame(); }))
      << "the designer's window never got the focus";
  ASSERT_TRUE(RunPostedCalls());
  std::optional<PageRead> preview;
  const auto preview_shown = [&](const wxString& heading) {
    return PumpUntil(
        [&] {
          preview = ReadCompletePage(Pane());
          return preview && preview->text.Contains(heading);
        },
        120000);
  };
  ASSERT_TRUE(preview_shown("Preview of")) << PageText(Pane());
  PostUpdatePreview();
  ASSERT_TRUE(RunPostedCalls());
  ASSERT_TRUE(pelmaris::ui::testing::WaitLoaded(Pane()));
  ASSERT_TRUE(preview_shown("Preview of Cube data")) << PageText(Pane());
  EXPECT_TRUE(preview->text.Contains("1997")) << preview->text;
  EXPECT_GT(preview->rows, 100);
  Screenshot("designer_e2e_cube_preview");

  ASSERT_TRUE(ClickLink(Pane(), "hidepreview.htm")) << PageText(Pane());
  ASSERT_TRUE(PumpUntil([&] { return PageText(Pane()).Contains("show preview"); }));
  EXPECT_FALSE(Document()->m_bShowPreview);
  const auto saved_before = std::filesystem::last_write_time(project_.ToUtf8());
  PressKey(Frame().GetContentsView().GetPane().GetWebView(), 'S', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return !Document()->IsModified(); }, 5000));
  EXPECT_NE(std::filesystem::last_write_time(project_.ToUtf8()), saved_before);
  ASSERT_TRUE(Frame().Close());
  Pump(100);
  ASSERT_EQ(app_->GetMainFrame(), nullptr);

  // A new start: an empty project, then the sample from the recent list.
  ASSERT_NE(app_->GetDocTemplate()->OpenDocumentFile(CString()), nullptr);
  pelmaris::ui::testing::ShowAndWait(&Frame());
  EXPECT_TRUE(Document()->m_bShowPreview);
  const std::vector<PopupItem> recent = OpenFirstRecentProject();
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent[0].label, wxString::FromUTF8(project_.ToUtf8()));
  ASSERT_TRUE(PumpUntil([&] { return Document()->GetPathName() == project_; }, 10000));
  EXPECT_EQ(Frame().GetTitle(), "Sales - Pelmaris Writer");
  EXPECT_FALSE(Document()->m_bShowPreview);
  ASSERT_TRUE(pelmaris::ui::testing::WaitLoaded(Pane()));
  PostUpdatePreview();
  ASSERT_TRUE(PumpUntil([&] { return PageText(Pane()).Contains("show preview"); })) << PageText(Pane());

  // F7: the progress dialog while the cube builds, then the cube answers the pivot script.
  std::filesystem::remove(folder_.File("Sales.cub").ToUtf8());
  bool dialog_seen = false;
  pelmaris::ui::testing::WhenModal([&](wxWindow* dialog) {
    dialog_seen = dialog->GetLabel() == "Build in progress. Please wait...";
    Screenshot("designer_e2e_build_progress");
  });
  PressKey(&Frame().GetProjectView(), WXK_F7);
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(folder_.File("Sales.cub").ToUtf8()); }, 300000));
  EXPECT_TRUE(dialog_seen);
  const std::string pivot =
      RunHost(folder_, {CString(PELMARIS_SOURCE_DIR "/samples/foodmart/pivot.vbs"), folder_.File("Sales.cub"),
                        u"Unit Sales"});
  EXPECT_NE(pivot.find("266,773"), std::string::npos) << pivot;
}

// F7 on a project whose calculated member names a measure the cube lacks: the build ends
// with a message naming the member and the unknown name, and writes no cube.
TEST_F(DesignerEndToEnd, BuildNamesABrokenCalculatedMember) {
  auto doc = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
  auto broken = std::make_unique<CMeasure>(kMeasureCalculated, doc.get(), u"Наценка");
  broken->SetExpression(kCalculatedMemberKey, u"[Measures].[Store Sales] / [Measures].[Выручка]");
  doc->m_arrMeasures.Add(std::move(broken));
  const CString project = folder_.File("Broken.cubproj");
  SaveProjectFile(*doc, project);
  ASSERT_NE(app_->OpenDocumentFile(project), nullptr);
  pelmaris::ui::testing::ShowAndWait(&Frame());
  ASSERT_TRUE(PumpUntil([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == &Frame(); }))
      << "the designer's window never got the focus";
  auto& services = app_->GetUiServices();
  services.ClearMessages();
  const auto named = [&] {
    for (const auto& message : services.GetMessages()) {
      if (message.text.Find(u"[Наценка]") >= 0) return std::optional<CString>(message.text);
    }
    return std::optional<CString>();
  };
  PressKey(&Frame().GetProjectView(), WXK_F7);
  ASSERT_TRUE(PumpUntil([&] { return named().has_value(); }, 300000));
  EXPECT_NE(named()->Find(u"[Measures].[Выручка]"), -1) << named()->ToUtf8();
  Screenshot("designer_e2e_broken_calculated_member");
  EXPECT_FALSE(std::filesystem::exists(folder_.File("Broken.cub").ToUtf8()));
}

// A cut-off project: the loader's message, the file as it was, and the window goes on with a
// new project (the command line turns the same failed open into exit code 1).
TEST_F(DesignerEndToEnd, TruncatedProjectShowsTheLoadersMessageAndLeavesTheFile) {
  const std::string whole = ReadBytes(project_);
  const CString truncated = folder_.File("Cut.cubproj");
  {
    std::ofstream out(truncated.ToUtf8(), std::ios::binary);
    out << whole.substr(0, whole.size() / 3);
  }
  const std::string before = ReadBytes(truncated);
  auto& services = app_->GetUiServices();
  services.ClearMessages();
  EXPECT_EQ(app_->OpenDocumentFile(truncated), nullptr);
  EXPECT_EQ(ReadBytes(truncated), before);
  ASSERT_EQ(services.GetMessages().size(), 1u);
  EXPECT_FALSE(services.GetMessages()[0].text.IsEmpty());
  EXPECT_EQ(services.GetMessages()[0].style & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR))
      << services.GetMessages()[0].text.ToUtf8();
  ASSERT_NE(Document(), nullptr);
  EXPECT_TRUE(Document()->GetPathName().IsEmpty());
  ASSERT_NE(app_->GetMainFrame(), nullptr);
  pelmaris::ui::testing::ShowAndWait(&Frame());
  EXPECT_EQ(Frame().GetTitle(), "Untitled - Pelmaris Writer");
}

}  // namespace
