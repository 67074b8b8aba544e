// The designer's window on a new project: "PostgreSQL" on the start page, the user data
// source, its password and the six FoodMart tables ticked with real events; the tables and
// the joins their foreign keys declare, then a cube over them with FoodMart's totals.
#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "designer/shell/ui/MainFrame.h"
#include "designer/shell/ui/TarnwickApp.h"
#include "designer/shell/ui/WindowedDesignerServices.h"
#include "designer/shell/ui/tests/designer_app_test.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/tests/foodmart_tables.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "platform/core/program_folder.h"
#include "platform/core/registry.h"
#include "platform/data/connection_string.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"
#include "platform/core/tests/missing_peer.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using ui_testing::WhenDialog;
using foodmart_tables::kTables;
using foodmart_tables::Names;

// Starts the designer for a test that needs the script host as a separate program.
class LinkWindowsEndToEnd : public DesignerAppTest {
 protected:
  // The host's path is set before the designer starts, and the dialog windows are registered
  // before a link can open one.
  void SetUp() override {
    if (!std::filesystem::exists(ScriptHost().ToUtf8())) PELMARIS_MISSING_PEER("the script host is not built");
    pelmaris::core::SetScriptHostPath(ScriptHost());
    pelmaris::core::RegisterClassesRootKey(u"MSOLAP.2\\Clsid");
    RegisterSourcesWindows();
    StartDesigner();
  }

  // Holds the odbc.ini and serves the totals check at the end of the test.
  TempFolder folder_;
};

TEST_F(LinkWindowsEndToEnd, PostgresUserSourceFromTheStartPage) {
  REQUIRE_POSTGRES(server);
  const CString admin = PostgresConnectionString(*server);
  // Schema and role are dropped first, so leftovers of an earlier run do not make the CREATE fail.
  // The password holds a semicolon and a closing brace, characters with a meaning of their own in
  // a connection string, so the login works only if they are quoted properly on the way.
  RunStatements(admin, {u"DROP SCHEMA IF EXISTS retail CASCADE", u"DROP ROLE IF EXISTS fm",
                        u"CREATE ROLE fm LOGIN SUPERUSER PASSWORD 'f;m}1'"});
  foodmart_tables::LoadFoodMart(admin, "retail");
  // Parsed just for the server name and port; the user and password given here go unused, since
  // the ini below names its own user.
  const auto tcp = pelmaris::data::ConnectionString::Parse(server->TcpConnectionString("u", "p"));
  const std::string odbc_ini = folder_.File("odbc.ini").ToUtf8();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the driver manager reads it. It holds no password, which is why the Connect dialog has to ask.
  std::ofstream(odbc_ini) << "[foodmart]\nDriver=PostgreSQL Unicode\nServername="
                          << CString(tcp.GetOr(u"Servername")).ToUtf8() << "\nPort=" << CString(tcp.GetOr(u"Port")).ToUtf8()
                          << "\nDatabase=postgres\nUsername=fm\n";
  // unixODBC reads the user data sources from the file named here, so this comes before the sheet
  // lists them.
  setenv("ODBCINI", odbc_ini.c_str(), 1);

  ASSERT_NE(app_->GetDocTemplate()->OpenDocumentFile(CString()), nullptr);
  ui_testing::ShowAndWait(&Frame());
  auto& pane = Frame().GetContentsView().GetPane();
  // The start page loads in its own time; value_or covers a script call that gives no result yet.
  ASSERT_TRUE(ui_testing::PumpUntil(
      [&] { return pane.RunScript("document.body.innerText").value_or("").Contains("PostgreSQL"); }, 20000));

  // This handler and the two after it are set up before the link is clicked, because the click
  // leads into the modal dialogs one after another.
  WhenDialog("ODBC Data Sources", [](wxDialog* sheet) {
    // Both pages use the same list id, so the first match serves just to climb from list to page
    // to notebook. The user page's list is then looked up inside page 1.
    auto* pages = static_cast<wxNotebook*>(sheet->FindWindow(IDC_DSN_LIST)->GetParent()->GetParent());
    pages->SetSelection(1);
    ui_testing::Pump(100);
    auto* list = static_cast<wxListCtrl*>(pages->GetPage(1)->FindWindow(IDC_DSN_LIST));
    wxRect rect;
    // The ini declares a single source, so it is row 0. The double-click both picks it and closes
    // the sheet.
    list->GetItemRect(0, rect);
    wxUIActionSimulator simulator;
    simulator.MouseMove(list->ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2)));
    ui_testing::Pump(50);
    simulator.MouseDblClick();
  });
  CString user_shown;
  WhenDialog("Connect", [&user_shown](wxDialog* connect) {
    user_shown = pelmaris::ui::ToCString(static_cast<wxTextCtrl*>(connect->FindWindow(IDC_CONNECT_USER))->GetValue());
    auto* password = static_cast<wxTextCtrl*>(connect->FindWindow(IDC_CONNECT_PASSWORD));
    password->SetFocus();
    ui_testing::TypeText(password, "f;m}1");
    ui_testing::Click(connect->FindWindow(IDOK));
  });
  WhenDialog("Tables", [](wxDialog* chooser) {
    auto* list = static_cast<wxListCtrl*>(chooser->FindWindow(IDC_TABLE_LIST));
    for (long row = 0; row < list->GetItemCount(); ++row) {
      for (const char* name : kTables) {
        if (!Names(pelmaris::ui::ToCString(list->GetItemText(row)), name)) continue;
        // A row scrolled out of sight cannot be clicked, so it is brought into view before its
        // rectangle is read.
        list->EnsureVisible(row);
        ui_testing::Pump(20);
        wxRect box;
        list->GetItemRect(row, box);
        // 14 pixels in from the row's left edge lands on the box; a click further right would
        // select the row without ticking it.
        ui_testing::Click(list, wxPoint(box.x + 14, box.y + box.height / 2));  // the check box
        ui_testing::Pump(50);
      }
    }
    ui_testing::Screenshot("sources_e2e_chooser");
    ui_testing::Click(chooser->FindWindow(IDOK));
  });
  ASSERT_TRUE(ui_testing::ClickLink(pane, "postgresql.htm"));
  CQuery* query = Document()->GetCurrentQuery();
  // Linking reads the tables and their keys from the server, hence the wait of up to a minute. On
  // a timeout the message shows how many tables arrived.
  ASSERT_TRUE(ui_testing::PumpUntil([&] { return query->m_arrTables.GetSize() == 6; }, 60000))
      << query->m_arrTables.GetSize() << " tables";
  ui_testing::Pump(500);
  ui_testing::Screenshot("sources_e2e_linked");
  EXPECT_EQ(user_shown, u"fm");
  std::vector<CString> names;
  for (const auto& table : query->m_arrTables) names.push_back(table->m_strDisplayName);
  // Sorted because the order in which the tables were linked is not part of the expectation.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<CString>{u"retail.customer", u"retail.product", u"retail.product_class",
                                         u"retail.sales_fact_1997", u"retail.store", u"retail.time_by_day"}));
  // Five joins are what it takes to connect six tables without a loop.
  EXPECT_EQ(query->m_arrRelations.GetSize(), 5);

  // The model is built on the tables and joins just linked, so wrong links would show up as wrong
  // totals.
  foodmart_tables::AddCubeModel(*Document(), query);
  foodmart_tables::ExpectFoodMartTotals(*Document(), folder_);
  unsetenv("ODBCINI");
}

}  // namespace
