// Names that hold ".." inside them (an embedded "logo..png", a style "v1..2") are ordinary
// names; only a name that is itself ".." (or holds a separator) is refused.
#include <gtest/gtest.h>

#include <wx/combobox.h>

#include <filesystem>

#include "dashboard/engine/FileDependency.h"
#include "dashboard/engine/Styles.h"
#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/SaveStyleDlg.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

class DottedNamesTest : public DashboardWindowTest {
 protected:
  void SetUp() override {
    const std::string folder = ui_testing::TestHome() + "/dotted";
    std::filesystem::create_directories(folder);
    path_ = CString(folder + "/dotted.dashboard");
    CDashboardDoc doc;
    doc.OnNewDocument();
    auto logo = std::make_unique<CFileDependency>();
    logo->m_strName = u"logo..png";
    logo->m_data = {'P', 'N', 'G'};
    logo->m_nSize = 3;
    doc.m_arrFileDependencies.Add(std::move(logo));
    ASSERT_TRUE(doc.OnSaveDocument(path_));
    app_ = pelmaris::ui::CWinAppEx::Get();
    app_->GetUiServices().ClearMessages();
    Open();  // opening renders and unpacks the embedded files
  }

  // Saves the shown item's style under name through the dialog; whether it stayed open.
  bool SaveStyleAs(const wxString& name) {
    bool open_after_ok = false;
    ui_testing::WhenModalWith(CSaveStyleDlg::IDC_NAMES, [&](wxDialog* dialog) {
      auto* names = static_cast<wxComboBox*>(dialog->FindWindow(CSaveStyleDlg::IDC_NAMES));
      names->SetValue(name);
      ui_testing::Click(dialog->FindWindow(IDOK));
      ui_testing::Pump(200);
      open_after_ok = dialog->IsShown();
      if (open_after_ok) ui_testing::Click(dialog->FindWindow(IDCANCEL));
    });
    ClickRibbon(ID_SAVE_STYLE);
    return open_after_ok;
  }
};

TEST_F(DottedNamesTest, DoubleDotsInsideANameAreKept) {
  EXPECT_TRUE(std::filesystem::exists((Doc().m_strTempFolder + u"/logo..png").ToUtf8()));

  ClickItem(Tree().GetRootItem());
  const std::string folder = GetStyleFolderFor(Doc().m_dashboard).ToUtf8();
  EXPECT_FALSE(SaveStyleAs("v1..2"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/v1..2.dashboardstyle"));

  EXPECT_TRUE(SaveStyleAs(".."));
  EXPECT_EQ(app_->GetUiServices().GetMessages().back().text, CString(u"Please enter a valid style name."));
}

}  // namespace
