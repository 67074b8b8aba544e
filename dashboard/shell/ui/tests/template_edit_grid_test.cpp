// A template typed into the property grid that refers to a new picture: the grid shows the new
// template's groups once, also while Import New Dependency asks for the picture, and each
// group's orientation keeps its rule (Horizontal: the number of columns cannot be edited).
#include <gtest/gtest.h>

#include <wx/propgrid/propgrid.h>

#include <filesystem>
#include <map>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/ImportImageDependencyDlg.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

class TemplateEditGridTest : public DashboardWindowTest {
 protected:
  void SetUp() override {
    const std::string folder = ui_testing::TestHome() + "/template_edit";
    std::filesystem::create_directories(folder);
    path_ = CString(folder + "/Łódź grid.dashboard");
    CDashboardDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnSaveDocument(path_));
    Open();
    ASSERT_EQ(Doc().m_pShownItem, &Doc().m_dashboard);
  }

  // How often each group of the grid is shown.
  std::map<wxString, int> GroupCounts() const {
    std::map<wxString, int> counts;
    for (auto it = Grid().GetIterator(wxPG_ITERATE_CATEGORIES); !it.AtEnd(); ++it) ++counts[(*it)->GetLabel()];
    return counts;
  }
  wxPGProperty* GridItemNamed(const wxString& name) const { return Grid().GetPropertyByName(name); }
};

TEST_F(TemplateEditGridTest, GroupsShowOnceAndKeepTheirRulesWhileAndAfterTheImportAsks) {
  const std::map<wxString, int> once{{"General", 1}, {"main", 1}, {"side", 1}};
  wxPGProperty* item = GridItemNamed(pelmaris::ui::ToWx(LoadDashboardString(IDS_TEMPLATE)));
  ASSERT_NE(item, nullptr);
  Grid().SelectProperty(item, true);
  ui_testing::Pump(100);
  auto* editor = pelmaris::ui::KindOf<wxTextCtrl>(Grid().GetEditorControl());
  ASSERT_NE(editor, nullptr);

  bool asked = false;
  std::map<wxString, int> while_asked;
  ui_testing::WhenModalWith(CImportImageDependencyDlg::IDC_PREVIEW, [&](wxDialog* dialog) {
    asked = true;
    ui_testing::Pump(300);
    while_asked = GroupCounts();
    ui_testing::Screenshot("dashboard_grid_while_dependency_import");
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  editor->SelectAll();
  ui_testing::TypeText(editor, "<p>[pelmarisgroup:main]</p><p>[pelmarisgroup:side]</p><img src=\"logo.gif\">");
  ui_testing::PressKey(editor, WXK_RETURN);
  ASSERT_TRUE(ui_testing::PumpUntil([&] { return asked && !ui_testing::ShownModalDialog(); }, 20000));
  ui_testing::Pump(300);
  ui_testing::Screenshot("dashboard_grid_after_dependency_import");

  EXPECT_EQ(while_asked, once);
  EXPECT_EQ(GroupCounts(), once);
  for (const char* group : {"main", "side"}) {
    SCOPED_TRACE(group);
    wxPGProperty* orientation = GridItemNamed(wxString(group) + ":Orientation");
    wxPGProperty* rows = GridItemNamed(wxString(group) + ":Number of Rows");
    wxPGProperty* columns = GridItemNamed(wxString(group) + ":Number of Columns");
    ASSERT_TRUE(orientation && rows && columns);
    EXPECT_EQ(orientation->GetValueAsString(), "Horizontal");
    EXPECT_TRUE(rows->IsEnabled());
    EXPECT_FALSE(columns->IsEnabled());
  }
}

}  // namespace
