// The data-source dialog windows under Xvfb, driven by real clicks.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/stattext.h>

#include <wx/textctrl.h>

#include "designer/model/TarnwickDoc.h"
#include "designer/model/tests/model_builders.h"
#include "designer/sources/DatabaseDlg.h"
#include "designer/sources/JoinPropertiesDlg.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/TableDlg.h"
#include "designer/sources/TableODBCDlg.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "platform/core/exceptions.h"
#include "platform/data/connection.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

class SourcesWindowsTest : public ::testing::Test {
 protected:
  // Registration runs before each test, ahead of the RunModal call in the test body, so it is
  // repeated when several tests share a process.
  void SetUp() override { RegisterSourcesWindows(); }
};

// Builds a fresh SQLite file in the test home and returns the connection string instead of the
// connection. The local connection ends with the function, so the caller opens its own on the
// finished schema.
CString MakeShop() {
  const std::string file = ui_testing::TestHome() + "/shop.db";
  // A file left by an earlier run would make CREATE TABLE fail on the existing names. Removing a
  // file that isn't there is no error.
  std::filesystem::remove(file);
  const CString connection_string = u"Provider=MSDASQL;Driver={SQLite3};Database=" + CString(file) + u";";
  pelmaris::data::Connection connection;
  connection.Open(connection_string);
  // Two tables and one view give the chooser test its row counts: 2 with tables only, 3 once the
  // view is listed too.
  for (const char16_t* sql : {u"CREATE TABLE orders (id INTEGER)", u"CREATE TABLE customers (id INTEGER)",
                              u"CREATE VIEW big AS SELECT * FROM orders"}) {
    connection.Execute(sql);
  }
  return connection_string;
}

TEST_F(SourcesWindowsTest, ChooserTicksAndShowOnlyTablesClearsThem) {
  CTableODBCDlg chooser;
  chooser.m_pConnection = std::make_unique<pelmaris::data::Connection>();
  chooser.m_pConnection->Open(MakeShop());
  int rows_first = 0;
  int rows_all = 0;
  bool tick_survived = true;
  // The handler is set up before RunModal because that call blocks until the dialog closes. It
  // copies what it sees into locals, as the controls are checked only after the dialog has ended.
  ui_testing::WhenModal([&](wxWindow* dialog) {
    auto* list = static_cast<wxListCtrl*>(dialog->FindWindow(IDC_TABLE_LIST));
    rows_first = list->GetItemCount();
    // This tick is made before the filter changes, so that tick_survived can show whether
    // refilling the list drops it.
    list->CheckItem(0, true);
    ui_testing::Click(dialog->FindWindow(IDC_SHOW_ONLY_TABLES));
    // The row count going from 2 to 3 is the sign that the list was refilled; reading the tick
    // earlier could still see the old rows.
    ui_testing::PumpUntil([&] { return list->GetItemCount() == 3; }, 3000);
    rows_all = list->GetItemCount();
    tick_survived = list->IsItemChecked(0);
    // Row 2 exists only after the refill, so this tick must follow the wait above.
    list->CheckItem(2, true);  // VIEW big
    ui_testing::Click(dialog->FindWindow(IDC_PREFIX_WITH_SCHEMA));
    ui_testing::Screenshot("sources_table_chooser");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(chooser), IDOK);
  EXPECT_EQ(rows_first, 2);
  EXPECT_EQ(rows_all, 3);
  EXPECT_FALSE(tick_survived);
  // The view was ticked after the refill, so its tick is the one that must reach the map on OK.
  EXPECT_EQ(*chooser.m_mapTables.Find(u"big"), u"1");
  EXPECT_EQ(*chooser.m_mapTables.Find(u"orders"), u"");
  EXPECT_FALSE(chooser.m_bShowOnlyTables);
  EXPECT_FALSE(chooser.m_bPrefixWithSchemaName);
}

// The chooser is as wide as its longest name needs: the names show whole, check box included,
// and the Name column takes the room the Type column leaves, with no empty column beside them.
TEST_F(SourcesWindowsTest, ChooserShowsTheLongestNameWhole) {
  const wxString longest = wxString::FromUTF8("Umsätze nach Filialen, Monaten und Warengruppen (Ø Łódź 2024) 📊");
  CTableDlg chooser;
  chooser.m_mapTables.SetAt(pelmaris::ui::ToCString(longest), u"TABLE");
  chooser.m_mapTables.SetAt(u"orders", u"TABLE");
  chooser.m_mapTables.SetAt(u"Abfrage Umsätze", u"PASS-THROUGH");  // the widest type
  int name_column = 0;
  int type_column = 0;
  int client_width = 0;
  int name_text = 0;
  int type_text = 0;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    // Lets the window finish its layout before the widths are measured.
    ui_testing::Pump(200);
    auto* list = static_cast<wxListCtrl*>(dialog->FindWindow(IDC_TABLE_LIST));
    name_column = list->GetColumnWidth(0);
    type_column = list->GetColumnWidth(1);
    client_width = list->GetClientSize().x;
    // The check box shares the Name column with the text, so its width counts towards what the
    // column must hold.
    name_text = list->GetTextExtent(longest).x + wxRendererNative::Get().GetCheckBoxSize(list).x;
    type_text = list->GetTextExtent("PASS-THROUGH").x;
    ui_testing::Screenshot("sources_table_chooser_long_name");
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  ASSERT_EQ(RunModal(chooser), IDCANCEL);
  // Guards the test itself: with a short or unmeasured name, the comparisons below would pass
  // without proving anything.
  ASSERT_GT(name_text, 300);
  EXPECT_GT(name_column, name_text);
  EXPECT_GT(type_column, type_text);
  // Together with the next check this pins the sum of both columns to a narrow band: for a client
  // width of 500, sums from 496 to 500 pass.
  EXPECT_LE(name_column + type_column, client_width);  // no sideways scrolling
  EXPECT_GE(name_column + type_column, client_width - 4);  // no empty column
}

TEST_F(SourcesWindowsTest, JoinPropertiesRefusesOneTableThenTakesTheRelation) {
  CTarnwickDoc doc;
  doc.AddDefaultQuery();
  CQuery* query = doc.GetCurrentQuery();
  CTable* customers = AddTable(*query, u"Customers", {u"ID", u"Name"}, kAdInteger);
  CTable* orders = AddTable(*query, u"Orders", {u"OrderID", u"CustomerID"}, kAdInteger);
  // The dialog works on a query that belongs to the document, so the document is declared first
  // and outlives it.
  CJoinPropertiesDlg dialog(query);
  // Presets the left side of the join; the test expects the same field pointer back after OK.
  dialog.m_pField = customers->m_arrFields[0];
  wxString caption;
  wxString left_text;
  bool open_after_refusal = false;
  ui_testing::WhenModal([&](wxWindow* window) {
    caption = static_cast<wxDialog*>(window)->GetTitle();
    // Same table on both sides: refused, the dialog stays.
    ui_testing::Click(window->FindWindow(IDOK));
    ui_testing::Pump(200);
    open_after_refusal = window->IsShown();
    ui_testing::PickInCombo(window->FindWindow(IDC_RELATED_TABLE), 1);
    // SetSelection sends no event in wxWidgets, so the dialog has to read this choice itself for
    // CustomerID, index 1, to come back as the related field.
    static_cast<wxChoice*>(window->FindWindow(IDC_RELATED_FIELD))->SetSelection(1);
    // A real click, so the dialog's handler runs and rewrites the description read on the next
    // line; it also gives the join type 1 expected below.
    ui_testing::Click(window->FindWindow(IDC_JOIN_LEFT));
    left_text = static_cast<wxStaticText*>(window->FindWindow(IDC_LEFT_TEXT))->GetLabel();
    left_text.Replace("\n", " ");  // wrapped to the dialog's width
    ui_testing::Screenshot("sources_join_properties");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dialog), IDOK);
  EXPECT_EQ(caption, "New Relationship");
  EXPECT_TRUE(open_after_refusal);
  EXPECT_EQ(dialog.m_pField, customers->m_arrFields[0]);
  EXPECT_EQ(dialog.m_pRelatedField, orders->m_arrFields[1]);
  EXPECT_EQ(dialog.m_nJoinType, 1);
  EXPECT_EQ(left_text,
            "Include ALL records from 'Customers' and only those records from 'Orders' where the joined fields are "
            "equal.");
}

}  // namespace

namespace {

// Escape closes the dialog also after a drop-down was opened and picked from with the mouse.
TEST_F(SourcesWindowsTest, EscapeClosesNewRelationshipAfterItsDropDownsWereUsed) {
  CTarnwickDoc doc;
  doc.AddDefaultQuery();
  CQuery* query = doc.GetCurrentQuery();
  CTable* customers = AddTable(*query, u"Customers", {u"ID", u"Name"}, kAdInteger);
  AddTable(*query, u"Orders", {u"OrderID", u"CustomerID"}, kAdInteger);
  CJoinPropertiesDlg dialog(query);
  dialog.m_pField = customers->m_arrFields[0];
  // Stays at -1 if nothing is picked, which is also what wxChoice reports for no selection, so the
  // final check fails in either case.
  int picked = -1;
  // Each step waits for what a user waits for: the list open (it grabs the pointer), the list
  // closed again, the dialog gone.
  ui_testing::WhenModalWith(IDC_RELATED_TABLE, [&](wxDialog* window) {
    auto* related = static_cast<wxChoice*>(window->FindWindow(IDC_RELATED_TABLE));
    ui_testing::Click(related);
    // Keys sent before the list has opened would not act on its entries, so the pointer grab is
    // awaited first.
    ui_testing::PumpUntil([] { return ui_testing::PointerGrabbed(); }, 5000);
    ui_testing::PressKey(related, WXK_DOWN);
    ui_testing::PressKey(related, WXK_RETURN);
    // Escape pressed while the list is still open could close just the list, and the test would
    // not reach the dialog's own handling.
    ui_testing::PumpUntil([] { return !ui_testing::PointerGrabbed(); }, 5000);
    picked = related->GetSelection();
    ui_testing::PressKey(related, WXK_ESCAPE);
    ui_testing::PumpUntil([&] { return !window->IsShown(); }, 3000);
    if (window->IsShown()) window->EndModal(IDOK);  // not closed: tell it apart
  });
  // IDCANCEL can't come from the fallback above, which ends with IDOK; a dialog that ignores
  // Escape therefore fails here instead of blocking the run.
  EXPECT_EQ(RunModal(dialog), IDCANCEL);
  EXPECT_GE(picked, 0);
}

TEST_F(SourcesWindowsTest, DatabaseDialogShowsTheMaskAndKeepsThePassword) {
  CDatabaseDlg dialog;
  // The password is quoted because it contains a semicolon; splitting the string at every
  // semicolon would cut it in two.
  dialog.SetConnection(u"Provider=MSDASQL;DSN=shop;UID=olap;PWD=\"p;w}x\";");
  wxString shown;
  ui_testing::WhenModal([&](wxWindow* window) {
    shown = static_cast<wxTextCtrl*>(window->FindWindow(IDC_CONNECTION))->GetValue();
    ui_testing::Screenshot("sources_database_dialog");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dialog), IDOK);
  // The mask replaces the quoted value as a whole, and its eight stars don't match the five
  // characters of the password, so the length isn't shown.
  EXPECT_EQ(shown, "Provider=MSDASQL;DSN=shop;UID=olap;PWD=********;");
  // OK was pressed with the masked text still in the box, so the dialog must put the real password
  // back, quotes included, rather than return the stars.
  EXPECT_EQ(dialog.GetConnection(), u"Provider=MSDASQL;DSN=shop;UID=olap;PWD=\"p;w}x\";");
}

}  // namespace
