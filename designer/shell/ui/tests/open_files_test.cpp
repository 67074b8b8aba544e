// The designer's window opening projects: each entry of Recent Projects opens its own project
// (path, caption and contents) and Save then writes that file only; a project that fails to
// open, gone from the recent list or damaged (as File > Open opens it), leaves the open one as
// it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/shell/ui/MainFrame.h"
#include "designer/shell/ui/tests/designer_app_test.h"
#include "designer/shell/ui/TarnwickApp.h"
#include "designer/shell/ui/WindowedDesignerServices.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/recent_files.h"
#include "platform/ui/testing/ribbon_menu.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

class DesignerOpenFilesTest : public DesignerAppTest {
 protected:
  void SetUp() override { StartDesigner(6); }

  // A project whose one query is named after the file.
  CString WriteProject(const std::string& name) {
    CTarnwickDoc doc;
    doc.OnNewDocument();
    doc.m_arrQueries[0]->m_strName = CString(name);
    const CString path = folder_.File(name + ".cubproj");
    EXPECT_TRUE(doc.OnSaveDocument(path));
    return path;
  }

  CString QueryName() const { return Document()->m_arrQueries[0]->m_strName; }
  void OpenRecent(const CString& path) {
    ASSERT_FALSE(ui_testing::PickInRibbonMenu(Frame().GetRibbon(), CMainFrame::kRecentButton, pelmaris::ui::ToWx(path)).empty());
    ui_testing::Pump(200);
  }
  void ClickRibbon(UINT id) {
    auto& ribbon = Frame().GetRibbon();
    const wxRect rect = ribbon.GetButtonRect(static_cast<int>(id));
    ui_testing::Click(ribbon.FindButtonBar(static_cast<int>(id)), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 3));
    ui_testing::Pump(200);
  }

  TempFolder folder_;
};

TEST_F(DesignerOpenFilesTest, EachRecentProjectOpensItselfAndSaveWritesOnlyIt) {
  const std::vector<std::string> names{"alpha", "beta", "gamma"};
  std::vector<CString> paths;
  for (const std::string& name : names) paths.push_back(WriteProject(name));
  for (const CString& path : paths) ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
  ui_testing::ShowAndWait(&Frame());

  // Every pick but the first takes an entry that moved since the last one.
  for (const int pick : {1, 0, 2, 1}) {
    const CString& path = paths[pick];
    SCOPED_TRACE(names[pick]);
    OpenRecent(path);
    EXPECT_EQ(Document()->GetPathName(), path);
    EXPECT_EQ(Frame().GetTitle(), names[pick] + " - Pelmaris Writer");
    EXPECT_EQ(QueryName(), CString(names[pick]));
    const std::vector<CString> recent = ui_testing::RecentFiles(*app_);
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0], path);
    EXPECT_EQ(std::set<CString>(recent.begin(), recent.end()).size(), 3u);
  }

  std::vector<std::string> before;
  for (const CString& path : paths) before.push_back(ReadBytes(path));
  Document()->m_arrQueries[0]->m_strName = u"edited";
  Document()->SetModifiedFlag(true);
  ClickRibbon(ID_FILE_SAVE);
  ASSERT_TRUE(ui_testing::PumpUntil([&] { return !Document()->IsModified(); }, 5000));
  for (std::size_t file_idx = 0; file_idx < paths.size(); ++file_idx) {
    SCOPED_TRACE(names[file_idx]);
    EXPECT_EQ(ReadBytes(paths[file_idx]) == before[file_idx], file_idx != 1);
  }
  CTarnwickDoc reread;
  ASSERT_TRUE(reread.LoadProjectFile(paths[1]));
  EXPECT_EQ(reread.m_arrQueries[0]->m_strName, CString(u"edited"));
}

TEST_F(DesignerOpenFilesTest, FailedOpenLeavesTheOpenProjectAsItWas) {
  const CString gone = WriteProject("gone");
  const CString beta = WriteProject("beta");
  const std::string whole = ReadBytes(beta);
  const CString cut = folder_.File("cut.cubproj");
  WriteBytes(cut, whole.substr(0, whole.size() / 2));
  ASSERT_NE(app_->OpenDocumentFile(gone), nullptr);
  ASSERT_NE(app_->OpenDocumentFile(beta), nullptr);
  ui_testing::ShowAndWait(&Frame());
  std::filesystem::remove(gone.ToUtf8());
  // Unsaved work the user chose not to save for the file that then fails.
  Document()->m_arrQueries[0]->m_strName = u"unsaved";
  Document()->SetModifiedFlag(true);
  CTarnwickDoc* const document = Document();
  const std::vector<pelmaris::core::DocumentView*> views = document->GetViews();
  const wxString tree_root = Frame().GetProjectView().GetTree().GetItemText(Frame().GetProjectView().GetTree().GetRootItem());

  const auto expect_as_it_was = [&] {
    EXPECT_EQ(Document(), document);
    EXPECT_EQ(Document()->GetPathName(), beta);
    EXPECT_EQ(Frame().GetTitle(), "beta - Pelmaris Writer");
    EXPECT_EQ(QueryName(), CString(u"unsaved"));
    EXPECT_TRUE(Document()->IsModified());
    EXPECT_EQ(Document()->GetViews(), views);
    EXPECT_EQ(Frame().GetProjectView().GetTree().GetItemText(Frame().GetProjectView().GetTree().GetRootItem()), tree_root);
  };
  auto& services = app_->GetUiServices();
  services.ClearMessages();
  services.QueueAnswer(IDNO);  // "Save changes to beta?"
  OpenRecent(gone);
  ASSERT_EQ(services.GetMessages().size(), 2u);
  EXPECT_NE(services.GetMessages()[1].text.Find(u"gone.cubproj"), -1) << services.GetMessages()[1].text.ToUtf8();
  expect_as_it_was();
  const std::vector<CString> recent = ui_testing::RecentFiles(*app_);
  EXPECT_EQ(recent.front(), beta);
  EXPECT_EQ(std::find(recent.begin(), recent.end(), gone), recent.end());

  services.ClearMessages();
  services.QueueAnswer(IDNO);
  // What File > Open does once its dialog has answered (the test application has no handler).
  EXPECT_EQ(app_->OpenDocumentFile(cut), nullptr);
  ASSERT_EQ(services.GetMessages().size(), 2u);
  EXPECT_EQ(services.GetMessages()[1].style & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
  expect_as_it_was();
  EXPECT_EQ(ReadBytes(cut), whole.substr(0, whole.size() / 2));
  ui_testing::Screenshot("designer_after_failed_open");
}

// The diagram of an opened or new project starts at its top, wherever the last one was scrolled.
TEST_F(DesignerOpenFilesTest, AnOpenedOrNewProjectShowsItsDiagramFromTheTop) {
  CTarnwickDoc tall;
  tall.OnNewDocument();
  for (const auto& [name, top] : {std::pair{u"Near", 20}, {u"Far", 2400}}) {
    CTable* table = AddTable(*tall.m_arrQueries[0], name);
    AddField(*table, u"id");
    table->m_rectBox = {20, top, -1, -1};
  }
  const CString path = folder_.File("tall.cubproj");
  const CString other = folder_.File("tall too.cubproj");
  ASSERT_TRUE(tall.OnSaveDocument(other));
  ASSERT_TRUE(tall.OnSaveDocument(path));
  ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
  ui_testing::ShowAndWait(&Frame());
  auto& diagram = Frame().GetTableView();
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "opened" : "new");
    diagram.Scroll(0, 2000);
    ui_testing::Pump(100);
    ASSERT_GT(diagram.GetViewStart().y, 0);
    Document()->SetModifiedFlag(false);
    if (open) {
      ASSERT_NE(app_->OpenDocumentFile(other), nullptr);
    } else {
      app_->OnFileNew();
    }
    ui_testing::Pump(200);
    EXPECT_EQ(diagram.GetViewStart(), wxPoint(0, 0));
  }
}

}  // namespace
