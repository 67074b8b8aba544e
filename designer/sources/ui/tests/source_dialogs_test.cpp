// The refresh, rename, table-properties, data-source and query dialogs under Xvfb, driven by
// real clicks and keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/stc/stc.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "designer/model/DesignerServices.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/sources/DSNPropertySheet.h"
#include "designer/sources/FieldsDlg.h"
#include "designer/sources/FindReplaceTablesDlg.h"
#include "designer/sources/ListOfTablesDlg.h"
#include "designer/sources/OracleDlg.h"
#include "designer/sources/QueryDialogs.h"
#include "designer/sources/RefreshTableDlg.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/SqlServerDlg.h"
#include "designer/sources/TableDlg.h"
#include "designer/sources/tests/local_server_search.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "platform/core/program_folder.h"
#include "platform/data/connection.h"
#include "platform/data/tests/xls_writer.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using ui_testing::Boxes;
using ui_testing::WhenDialog;

// Registers the windows and empties the record of message boxes before each test. The record is
// shared, so without this a test that checks messages by count or index would also see those of
// earlier tests.
class SourceDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSourcesWindows();
    Boxes().ClearMessages();
  }
};

// The cast is unchecked, so the caller must name the control's real class; an id that is not found
// gives null.
template <class Control>
Control* Find(wxWindow* dialog, int id) {
  return static_cast<Control*>(dialog->FindWindow(id));
}

// A point 40 pixels in and halfway down: a row at x 0, y 20 with height 18 gives (40, 29). That is
// far enough right to miss a check box. The point is in the list's own coordinates.
wxPoint RowCentre(wxListCtrl* list, long row) {
  wxRect rect;
  list->GetItemRect(row, rect);
  return wxPoint(rect.x + 40, rect.y + rect.height / 2);
}

void ClickRow(wxListCtrl* list, long row) {
  ui_testing::Click(list, RowCentre(list, row));
  ui_testing::Pump(100);
}

void DoubleClickRow(wxListCtrl* list, long row) {
  wxUIActionSimulator simulator;
  // The simulator works in screen coordinates. The pause after the move lets the pointer arrive
  // before the buttons are pressed.
  simulator.MouseMove(list->ClientToScreen(RowCentre(list, row)));
  ui_testing::Pump(50);
  simulator.MouseDblClick();
  ui_testing::Pump(200);
}

wxString SelectedText(wxListCtrl* list) {
  // With no selected row the search gives -1 and the result is an empty string, so a missing
  // suggestion fails a comparison instead of reading a bad row.
  const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  return row < 0 ? wxString() : list->GetItemText(row);
}

// Keys join schema and table with a line break, while the dialogs show a dot: "shop\norders"
// appears as "shop.orders". The fourth table belongs to another schema.
CMapStringToString ShopTables() {
  CMapStringToString tables;
  for (const char16_t* name : {u"shop\norders", u"shop\ncustomers", u"shop\norder_lines", u"audit\nlog"}) {
    tables.SetAt(name, u"TABLE");
  }
  return tables;
}

// Runs the dialog twice: the first choice teaches a pair of prefixes, and the second dialog uses
// it for its suggestion.
TEST_F(SourceDialogsTest, RefreshSuggestsByEndingThenByLearnedPrefix) {
  const CMapStringToString tables = ShopTables();
  // The second argument decides whether Remove is offered: with true the hint shows here, with
  // false the button is hidden in the second dialog.
  CRefreshTableDlg first(&tables, true);
  first.m_strCaption = u"Cannot find retail.orders";
  first.m_strTableName = u"retail.orders";
  first.m_strOriginalName = u"retail.orders";
  wxString suggested;
  bool hint_shown = false;
  WhenDialog("Cannot find retail.orders", [&](wxDialog* dialog) {
    ui_testing::Pump(100);
    suggested = SelectedText(Find<wxListCtrl>(dialog, IDC_TABLE_LIST));
    hint_shown = dialog->FindWindow(IDC_REMOVE_HINT)->IsShown();
    ui_testing::Screenshot("sources_refresh_table");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(first), IDOK);
  // The old name and the suggestion share the ending "orders", though the schemas differ.
  EXPECT_EQ(suggested, "shop.orders");
  EXPECT_TRUE(hint_shown);
  // The result keeps the key form with the line break, not the dotted text of the list. The
  // prefixes are what stands before the table name in the old and new names.
  EXPECT_EQ(first.m_strSelectedTable, u"shop\norders");
  EXPECT_EQ(first.m_strOldPrefix, u"retail");
  EXPECT_EQ(first.m_strNewPrefix, u"shop");

  // The learned pair preselects the next table; a double-click on another row takes that one.
  CRefreshTableDlg second(&tables, false);
  // With the pair retail to shop, "retail.customers" leads to "shop.customers". No caption is set
  // this time, so the window has its standard title.
  second.m_strOriginalName = u"retail.customers";
  second.m_strOldPrefix = first.m_strOldPrefix;
  second.m_strNewPrefix = first.m_strNewPrefix;
  bool remove_shown = true;
  WhenDialog("Refresh table", [&](wxDialog* dialog) {
    ui_testing::Pump(100);
    auto* list = Find<wxListCtrl>(dialog, IDC_TABLE_LIST);
    suggested = SelectedText(list);
    remove_shown = dialog->FindWindow(IDC_REMOVE)->IsShown();
    // The double-click overrides the suggested row and closes the dialog, so no click on OK
    // follows.
    DoubleClickRow(list, list->FindItem(-1, "shop.order_lines"));
  });
  ASSERT_EQ(RunModal(second), IDOK);
  EXPECT_EQ(suggested, "shop.customers");
  EXPECT_FALSE(remove_shown);
  EXPECT_EQ(second.m_strSelectedTable, u"shop\norder_lines");
}

TEST_F(SourceDialogsTest, RefreshRemoveAsksAndNoSelectionIsRefused) {
  const CMapStringToString tables = ShopTables();
  CRefreshTableDlg dialog(&tables, true);
  dialog.m_strOriginalName = u"zz";  // every ending ties: nothing suggested
  bool stayed_open = false;
  WhenDialog("Refresh table", [&](wxDialog* window) {
    // Nothing is selected, so OK must leave the dialog open; the flag below records that for after
    // the run.
    ui_testing::Click(window->FindWindow(IDOK));  // "Please select a new table name."
    ui_testing::Pump(100);
    stayed_open = window->IsShown();
    // Queued before the click, because the question comes up during the click and takes its answer
    // from the queue.
    Boxes().QueueAnswer(IDYES);
    ui_testing::Click(window->FindWindow(IDC_REMOVE));
  });
  // Removing also ends with IDOK; m_bRemove tells the caller which of the two was chosen.
  ASSERT_EQ(RunModal(dialog), IDOK);
  EXPECT_TRUE(stayed_open);
  EXPECT_TRUE(dialog.m_bRemove);
  const auto messages = Boxes().GetMessages();
  // The refusal comes first and the question second, in the order of the clicks.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "Please select a new table name.");
  EXPECT_EQ(messages[1].text, "Are you sure you want to remove this table?");
}

TEST_F(SourceDialogsTest, FindReplaceFollowsLookInAndHandsBackTheTexts) {
  CFindReplaceTablesDlg dialog;
  dialog.m_mapTables = ShopTables();
  dialog.m_arrDisplayNames.Add(u"Orders");
  dialog.m_arrSourceNames.Add(u"retail\norders");
  wxArrayString original_items;
  wxArrayString display_items;
  WhenDialog("Find and Replace on table names", [&](wxDialog* window) {
    auto* find = Find<wxComboBox>(window, IDC_FIND_WHAT);
    auto* replace = Find<wxComboBox>(window, IDC_REPLACE_WITH);
    // Read before the choice changes, so it shows the source names, with the line break of
    // "retail\norders" turned into a dot.
    original_items = find->GetStrings();
    // Entry 0 looks in the display names, which must replace the items of the find box at once.
    ui_testing::PickInCombo(Find<wxChoice>(window, IDC_LOOK_IN), 0);
    display_items = find->GetStrings();
    find->SetFocus();
    ui_testing::TypeText(find, "Ord");
    replace->SetFocus();
    ui_testing::TypeText(replace, "Sales");
    // One click turns the box off, and the final check for false shows that it was ticked when the
    // dialog opened.
    ui_testing::Click(window->FindWindow(IDC_CONFIRM));
    ui_testing::Screenshot("sources_find_replace_tables");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dialog), IDOK);
  EXPECT_EQ(original_items, wxArrayString(1, "retail.orders"));
  EXPECT_EQ(display_items, wxArrayString(1, "Orders"));
  EXPECT_EQ(dialog.m_nLookIn, CFindReplaceTablesDlg::kLookInDisplayName);
  EXPECT_EQ(dialog.m_strFind, u"Ord");
  EXPECT_EQ(dialog.m_strReplace, u"Sales");
  EXPECT_FALSE(dialog.m_bConfirm);
}

CString MakeShopDatabase(const std::string& name) {
  const std::string file = ui_testing::TestHome() + "/" + name;
  // A file left by an earlier run would make CREATE TABLE fail, so it goes first.
  std::filesystem::remove(file);
  const CString connection_string = u"Provider=MSDASQL;Driver={SQLite3};Database=" + CString(file) + u";";
  pelmaris::data::Connection connection;
  connection.Open(connection_string);
  // orders2 has no note column; the change of table later relies on that difference.
  for (const char16_t* sql : {u"CREATE TABLE orders (id INTEGER, amount REAL, note TEXT)",
                              u"CREATE TABLE orders2 (id INTEGER, amount REAL)"}) {
    connection.Execute(sql);
  }
  // The connection is local and ends here; callers get just the string and open their own.
  return connection_string;
}

// Presses the three buttons of the table properties in turn and checks both what the dialog shows
// and what the document holds afterwards.
TEST_F(SourceDialogsTest, TablePropertiesButtonsChangeTheModel) {
  const CString connection_string = MakeShopDatabase("props.db");
  CTarnwickDoc doc;
  doc.AddDefaultQuery();
  CQuery* query = doc.GetCurrentQuery();
  // The query takes ownership in AddTable and returns the index, through which the plain pointer
  // is fetched for the rest of the test.
  auto owned = std::make_unique<CTable>();
  owned->m_pQuery = query;
  owned->m_strConnectionString = connection_string;
  owned->m_nSourceKind = kSourceDatabase;
  owned->m_strSourceName = u"orders";
  owned->m_strDisplayName = u"orders";
  CTable* table = query->m_arrTables[query->AddTable(std::move(owned))];
  for (const char16_t* name : {u"id", u"amount", u"note"}) {
    table->AddField(std::make_unique<CField>(name, 3, CString(), table));
  }
  CFieldsDlg dialog(&doc);
  dialog.m_pTable = table;
  dialog.m_strDisplayName = table->m_strDisplayName;
  dialog.m_strOriginalTable = table->m_strSourceName;
  // The names a rename must not take. The test types "customers" in lower case, so the comparison
  // has to ignore case.
  dialog.m_arrOtherNames.Add(u"Customers");
  wxString name_after_rename;
  wxString original_after_change;
  int rows_after_change = 0;
  WhenDialog("Table properties", [&](wxDialog* window) {
    // Rename: a taken name is refused, then a free one is taken.
    WhenDialog("Rename table", [&](wxDialog* rename) {
      auto* edit = Find<wxTextCtrl>(rename, IDC_DISPLAY_NAME_EDIT);
      edit->SetValue("customers");
      ui_testing::Click(rename->FindWindow(IDOK));
      ui_testing::Pump(100);
      // The blanks at both ends are trimmed: the name comes back as "Orders 1997".
      edit->SetValue("  Orders 1997 ");
      ui_testing::Click(rename->FindWindow(IDOK));
    });
    ui_testing::Click(window->FindWindow(IDC_RENAME));
    name_after_rename = Find<wxTextCtrl>(window, IDC_TABLE_NAME)->GetValue();
    // Show / Hide: everything unticked hides the plain columns.
    WhenDialog("Show / Hide columns", [&](wxDialog* show_hide) {
      ui_testing::Click(show_hide->FindWindow(IDC_UNCHECK_ALL));
      ui_testing::Screenshot("sources_show_hide_columns");
      ui_testing::Click(show_hide->FindWindow(IDOK));
    });
    ui_testing::Click(window->FindWindow(IDC_SHOW_HIDE));
    ui_testing::Screenshot("sources_table_properties");
    // Change: the other table of the source; its columns replace the old ones.
    WhenDialog("Select the new table", [&](wxDialog* chooser) {
      auto* list = Find<wxListCtrl>(chooser, IDC_TABLE_LIST);
      ui_testing::Pump(100);
      // The search wants the whole text, so "orders" does not match. The chooser lists both tables
      // of the database.
      ClickRow(list, list->FindItem(-1, "orders2"));
      ui_testing::Screenshot("sources_list_of_tables");
      ui_testing::Click(chooser->FindWindow(IDOK));
    });
    ui_testing::Click(window->FindWindow(IDC_CHANGE));
    original_after_change = Find<wxTextCtrl>(window, IDC_ORIGINAL_NAME)->GetValue();
    // Counted while the window is still open, to show that the grid follows the change and not
    // just the model.
    rows_after_change = Find<wxListCtrl>(window, IDC_COLUMNS)->GetItemCount();
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dialog), IDOK);
  EXPECT_EQ(name_after_rename, "Orders 1997");
  EXPECT_EQ(table->m_strDisplayName, u"Orders 1997");
  EXPECT_EQ(original_after_change, "orders2");
  EXPECT_EQ(table->m_strSourceName, u"orders2");
  // Three columns became two: id and amount exist in orders2, note does not.
  EXPECT_EQ(rows_after_change, 2);
  ASSERT_EQ(table->m_arrFields.GetSize(), 2);
  EXPECT_TRUE(doc.IsModified());
  const auto messages = Boxes().GetMessages();
  ASSERT_FALSE(messages.empty());
  // Just the first message is checked, the refused name; the change of table may add others after
  // it.
  EXPECT_EQ(messages[0].text, "This table name already exists. Please choose another name.");
}

// Checks that the sheet hands back a choice from the visible page only, then that a double-click
// ends it.
TEST_F(SourceDialogsTest, DataSourceSheetTakesOnlyTheShownPageAndDoubleClickEnds) {
  const std::string ini = ui_testing::TestHome() + "/odbc.ini";
  {
    std::ofstream out(ini);
    // Written out of order and in mixed case, so that the sorted result means something: alpha,
    // Beta, gamma ignores case, whereas a plain comparison would put Beta first.
    for (const char* name : {"gamma", "alpha", "Beta"}) {
      out << "[" << name << "]\nDriver=SQLite3\nDatabase=/tmp/" << name << ".db\n\n";
    }
  }
  setenv("ODBCINI", ini.c_str(), 1);
  {
    CDSNPropertySheet sheet;
    wxArrayString user_rows;
    WhenDialog("ODBC Data Sources", [&](wxDialog* window) {
      // The list id occurs on both pages, so it is used here to reach the notebook two levels up,
      // and the list itself is then searched for within page 1.
      auto* pages = static_cast<wxNotebook*>(Find<wxWindow>(window, IDC_DSN_LIST)->GetParent()->GetParent());
      pages->SetSelection(1);
      ui_testing::Pump(100);
      auto* user_list = Find<wxListCtrl>(pages->GetPage(1), IDC_DSN_LIST);
      for (long row = 0; row < user_list->GetItemCount(); ++row) user_rows.Add(user_list->GetItemText(row));
      // Selects Beta on the user page, a choice that must be dropped once the other page is in
      // front.
      ClickRow(user_list, 1);
      ui_testing::Screenshot("sources_dsn_sheet");
      pages->SetSelection(0);  // back to the system page, where nothing is selected
      ui_testing::Pump(100);
      ui_testing::Click(window->FindWindow(IDOK));
    });
    ASSERT_EQ(RunModal(sheet), IDOK);
    // Size and data come from two equal temporaries, both alive until the statement ends, which is
    // long enough for the array to copy the strings.
    EXPECT_EQ(user_rows, wxArrayString(std::vector<wxString>{"alpha", "Beta", "gamma"}.size(),
                                       std::vector<wxString>{"alpha", "Beta", "gamma"}.data()));
    // Both names are empty although OK was pressed: the shown page had no selection, and the user
    // page's does not count.
    EXPECT_EQ(sheet.m_pageSystem.m_strDsn, u"");
    EXPECT_EQ(sheet.m_pageUser.m_strDsn, u"");
  }
  CDSNPropertySheet sheet;
  WhenDialog("ODBC Data Sources", [&](wxDialog* window) {
    auto* pages = static_cast<wxNotebook*>(Find<wxWindow>(window, IDC_DSN_LIST)->GetParent()->GetParent());
    pages->SetSelection(1);
    ui_testing::Pump(100);
    // Row 2 in the sorted list is gamma.
    DoubleClickRow(Find<wxListCtrl>(pages->GetPage(1), IDC_DSN_LIST), 2);
  });
  ASSERT_EQ(RunModal(sheet), IDOK);
  EXPECT_EQ(sheet.m_pageUser.m_strDsn, u"gamma");
  unsetenv("ODBCINI");
}

// Enters three names in one run of the dialog; two are refused and the third closes it.
TEST_F(SourceDialogsTest, QueryNameRefusesTakenNamesAndShowsItsTitle) {
  CNewQueryDlg dialog;
  dialog.m_strTitle = u"Rename query";
  dialog.m_arrNames.Add(u"Query1");
  wxString title;
  WhenDialog("Rename query", [&](wxDialog* window) {
    title = window->GetTitle();
    auto* name = Find<wxTextCtrl>(window, IDC_QUERY_NAME);
    // Blanks alone count as no name, "query1" clashes with "Query1" whatever the case, and " Sales
    // " is trimmed and accepted.
    for (const char* typed : {"   ", "query1", " Sales "}) {
      // Typed keys add to what is there, so the refused text has to go first.
      name->SetValue("");
      name->SetFocus();
      ui_testing::TypeText(name, typed);
      // Converted to std::string because comparing two char pointers would compare addresses, not
      // text.
      if (std::string(typed) == " Sales ") ui_testing::Screenshot("sources_new_query");
      ui_testing::Click(window->FindWindow(IDOK));
      ui_testing::Pump(100);
    }
  });
  ASSERT_EQ(RunModal(dialog), IDOK);
  EXPECT_EQ(title, "Rename query");
  EXPECT_EQ(dialog.m_strName, u"Sales");
  const auto messages = Boxes().GetMessages();
  // Three clicks on OK but two messages, since the accepted name raises none.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "Please enter a valid query name.");
  EXPECT_EQ(messages[1].text, "This name already exists.");
}

TEST_F(SourceDialogsTest, ShowHideCheckAllAndCancelKeepsTheMap) {
  CShowHideColumnsDlg dialog;
  for (const char16_t* column : {u"id", u"amount", u"note"}) dialog.m_arrColumns.Add(column);
  // The map holds the hidden columns alone, so id and amount start ticked and note, at row 2, does
  // not.
  dialog.m_mapHidden.SetAt(u"note", u"hidden");
  bool note_ticked_at_start = true;
  int ticked_after_check_all = 0;
  WhenDialog("Show / Hide columns", [&](wxDialog* window) {
    auto* list = Find<wxListCtrl>(window, IDC_COLUMN_CHECKS);
    note_ticked_at_start = list->IsItemChecked(2);
    ui_testing::Click(window->FindWindow(IDC_CHECK_ALL));
    // A tick adds 1 and a blank 0, so all three rows ticked give 3.
    for (long row = 0; row < list->GetItemCount(); ++row) ticked_after_check_all += list->IsItemChecked(row);
    ui_testing::Click(window->FindWindow(IDCANCEL));
  });
  ASSERT_EQ(RunModal(dialog), IDCANCEL);
  EXPECT_FALSE(note_ticked_at_start);
  EXPECT_EQ(ticked_after_check_all, 3);
  // Every box was ticked when Cancel was pressed, yet the map still holds its one entry: the
  // dialog changes its own copy until OK.
  EXPECT_EQ(dialog.m_mapHidden.GetCount(), 1);
  EXPECT_TRUE(dialog.m_mapHidden.Find(u"note"));
}

// Runs both read-only text windows with line breaks in the Windows style and compares what they
// show.
TEST_F(SourceDialogsTest, SqlQueryAndMessagesShowTheirTextReadOnly) {
  CSQLQueryDlg sql;
  sql.m_strSql = u"SELECT \"orders\".\"id\"\r\nFROM \"orders\"";
  wxString shown;
  bool editable = true;
  WhenDialog("SQL Query", [&](wxDialog* window) {
    auto* edit = Find<wxStyledTextCtrl>(window, IDC_SQL_TEXT);
    shown = edit->GetValue();
    editable = edit->IsEditable();
    ui_testing::Screenshot("sources_sql_query");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  RunModal(sql);
  // The carriage return is gone in the control, leaving a single line feed between the two lines.
  EXPECT_EQ(shown, "SELECT \"orders\".\"id\"\nFROM \"orders\"");
  EXPECT_FALSE(editable);

  CMessagesDlg messages;
  messages.m_strCaption = u"Warnings for table {orders}";
  messages.m_strMessages = u"Column 'note' was removed.\r\nColumn 'memo' was added.";
  // The report takes its title from m_strCaption, so finding the window by this text checks the
  // title as well.
  WhenDialog("Warnings for table {orders}", [&](wxDialog* window) {
    shown = Find<wxTextCtrl>(window, IDC_MESSAGES)->GetValue();
    ui_testing::Screenshot("sources_messages");
    ui_testing::Click(window->FindWindow(IDCANCEL));
  });
  RunModal(messages);
  EXPECT_EQ(shown, "Column 'note' was removed.\nColumn 'memo' was added.");
}

// A statement wider than the dialog wraps without a character added (the toolkit's text control
// would break a name with a hyphen of its own), and copying gives the statement as generated.
TEST_F(SourceDialogsTest, SqlQueryWrapsLongLinesAddingNothing) {
  // Twelve columns with the endings a to l make the first line far wider than the dialog. The last
  // column has letters outside ASCII, which must survive both the display and the clipboard.
  std::u16string line = u"SELECT ";
  for (int column = 0; column < 12; ++column) {
    line += u"\"stores\".\"store_city_" + std::u16string(1, static_cast<char16_t>(u'a' + column)) + u"\", ";
  }
  line += u"\"stores\".\"Łódź_ørsted\" FROM \"stores\"";
  CSQLQueryDlg sql;
  sql.m_strSql = CString(line) + u"\r\nWHERE \"stores\".\"store_id\" > 0";
  int wrapped_lines = 0;
  wxString shown;
  bool read_only = false;
  WhenDialog("SQL Query", [&](wxDialog* window) {
    auto* edit = Find<wxStyledTextCtrl>(window, IDC_SQL_TEXT);
    // The number of rows the first line takes on screen; more than 1 means that it wrapped.
    wrapped_lines = edit->WrapCount(0);
    shown = edit->GetText();
    read_only = edit->GetReadOnly();
    // The click gives the editor the focus, without which the two key presses would go elsewhere.
    // Select all and copy must work although the text is read-only.
    ui_testing::Click(edit);
    ui_testing::PressKey(edit, 'A', wxMOD_CONTROL);
    ui_testing::PressKey(edit, 'C', wxMOD_CONTROL);
    ui_testing::Pump(100);
    ui_testing::Screenshot("sources_sql_query_long_line");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  RunModal(sql);
  // Just the break between the two original lines appears here; one added by wrapping, or an added
  // hyphen, would fail the comparison.
  const std::string statement = CString(line).ToUtf8() + "\nWHERE \"stores\".\"store_id\" > 0";
  EXPECT_GT(wrapped_lines, 1);
  EXPECT_EQ(shown.ToStdString(wxConvUTF8), statement);
  EXPECT_TRUE(read_only);
  wxTextDataObject copied;
  ASSERT_TRUE(wxTheClipboard->Open());
  // The result is kept and the clipboard closed before it is asserted, because a failing ASSERT
  // leaves the test at once and would leave the clipboard open.
  const bool read = wxTheClipboard->GetData(copied);
  wxTheClipboard->Close();
  ASSERT_TRUE(read);
  EXPECT_EQ(copied.GetText().ToStdString(wxConvUTF8), statement);
}

// A statement of many long lines, as a big project's is: every character of every wrapped row
// shows whole inside the text's area, also once the scroll bar takes its place at the right.
TEST_F(SourceDialogsTest, SqlQueryShowsEveryCharacterOfAWrappedRow) {
  std::u16string text = u"SELECT ";
  // Sixty columns, enough rows for a scroll bar. The ending letter starts again at a after z, by
  // the remainder of 26.
  for (int column = 0; column < 60; ++column) {
    text += u"`sales_fact_1997`.`store_sales_" + std::u16string(1, static_cast<char16_t>(u'a' + column % 26)) + u"`, ";
  }
  text += u"`x` FROM `sales_fact_1997`";
  CSQLQueryDlg sql;
  sql.m_strSql = CString(text);
  int cut = -1;
  WhenDialog("SQL Query", [&](wxDialog* window) {
    auto* edit = Find<wxStyledTextCtrl>(window, IDC_SQL_TEXT);
    // Gives the window time to wrap the text again once the scroll bar has taken some of the
    // width.
    ui_testing::Pump(200);
    const int right = edit->GetClientSize().x;
    // Positions count bytes; the text is plain ASCII, so each one is a character. The loop stops
    // at the first character found cut.
    for (int pos = 0; pos + 1 < edit->GetLength() && cut < 0; ++pos) {
      const wxPoint here = edit->PointFromPosition(pos);
      const wxPoint next = edit->PointFromPosition(pos + 1);
      // The next position on the same row is this character's right edge. With a text area 500
      // wide, an edge at 503 marks it as cut. A pair split by a wrap has different y values and is
      // passed over.
      if (next.y == here.y && next.x > right) cut = pos;
    }
    ui_testing::Screenshot("sources_sql_query_wrapped_rows");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  RunModal(sql);
  // Still -1 when no character reached past the edge; otherwise the failure names the position.
  EXPECT_EQ(cut, -1);
}

// Goes through the whole Excel link: the file dialog, the sheet chooser, then the table in the
// query.
TEST_F(SourceDialogsTest, ExcelLinkAsksForWorkbooksInTheFileDialog) {
  const std::string book = ui_testing::TestHome() + "/book.xls";
  // Sales is written before Regions, so the chooser's order below comes from sorting and not from
  // the workbook.
  pelmaris::data::testing::XlsWriter::Write(
      book, {{u"Sales", {{u"Region", u"Amount"}, {u"North", 10.5}}}, {u"Regions", {{u"Region"}, {u"North"}}}});
  CDesignerServices services;
  // Plugs in the real file dialog, which the document reaches through its services alone.
  services.chooseSourceFiles = ShowSourceFileDialog;
  CTarnwickDoc doc;
  doc.UseServices(services);
  doc.AddDefaultQuery();
  bool file_dialog_seen = false;
  std::vector<wxString> listed;
  // The file dialog is the toolkit's own and not one of the registered windows, so the handler
  // gets its screen rectangle and works with keys.
  ui_testing::WhenStandardDialog([&](wxRect rect) {
    file_dialog_seen = true;
    ui_testing::Pump(300);
    ui_testing::Screenshot("sources_excel_file_dialog");
    ui_testing::PressKeyAt(rect, 'L', wxMOD_CONTROL);  // the location field takes a typed path
    ui_testing::Pump(200);
    wxUIActionSimulator simulator;
    simulator.Text(book.c_str());
    ui_testing::Pump(200);
    simulator.Char(WXK_RETURN);
  });
  WhenDialog("Tables", [&](wxDialog* chooser) {
    auto* list = Find<wxListCtrl>(chooser, IDC_TABLE_LIST);
    for (long row = 0; row < list->GetItemCount(); ++row) {
      listed.push_back(list->GetItemText(row));
      if (list->GetItemText(row) == "Sales$") list->CheckItem(row, true);
    }
    ui_testing::Click(chooser->FindWindow(IDOK));
  });
  // Runs both dialogs before it returns, so the handlers above must already be in place.
  doc.OnLinkExcel();
  EXPECT_TRUE(file_dialog_seen);
  // Worksheets are listed with a dollar sign after the name, which the table keeps as its source
  // name.
  EXPECT_EQ(listed, (std::vector<wxString>{"Regions$", "Sales$"}));
  CQuery* query = doc.GetCurrentQuery();
  ASSERT_EQ(query->m_arrTables.GetSize(), 1);
  EXPECT_EQ(query->m_arrTables[0]->m_strSourceName, u"Sales$");
  // The table also records the workbook it came from, by the full path typed into the dialog.
  EXPECT_EQ(query->m_arrTables[0]->m_arrSourceFiles[0], CString(book));
}

TEST_F(SourceDialogsTest, OracleHomeServiceAndExpressDialogs) {
  CMapStringToString homes;
  // Listed without regard to case, so Alpha comes before zeta whatever order the map has.
  homes.SetAt(u"zeta", u"/z");
  homes.SetAt(u"Alpha", u"/a");
  COracleHomeSelectionDlg chooser(&homes);
  wxArrayString listed;
  WhenDialog("Select Oracle Home", [&](wxDialog* window) {
    auto* list = Find<wxListBox>(window, IDC_ORACLE_HOMES);
    listed = list->GetStrings();
    ui_testing::Click(window->FindWindow(IDOK));  // nothing selected: refused
    ui_testing::Pump(100);
    // Row 1 is zeta. The dialog is still open because the first OK, without a selection, was
    // refused with one message.
    list->SetSelection(1);
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(chooser), IDOK);
  EXPECT_EQ(listed, wxArrayString(std::vector<wxString>{"Alpha", "zeta"}.size(),
                                  std::vector<wxString>{"Alpha", "zeta"}.data()));
  EXPECT_EQ(chooser.m_strHomeName, u"zeta");
  EXPECT_EQ(Boxes().GetMessages().size(), 1u);

  const std::string tnsnames = ui_testing::TestHome() + "/tnsnames.ora";
  // The first entry is a bare minimum and the second a nested one; a name counts where it stands
  // at the outer level, so HOST and ADDRESS do not appear among the services.
  std::ofstream(tnsnames) << "XE = (a)\nORCL = (DESCRIPTION = (ADDRESS = (HOST = h)))\n";
  COracleDlg service;
  service.m_strTnsnamesPath = CString(tnsnames);
  // An incomplete name in another case: the box completes it to ORCL, and that full name is also
  // what the dialog hands back.
  service.m_strServiceName = u"orc";
  service.m_strUserName = u"scott";
  wxArrayString services;
  wxString shown_service;
  WhenDialog("Connect to Oracle", [&](wxDialog* window) {
    auto* combo = Find<wxComboBox>(window, IDC_ORACLE_SERVICE);
    services = combo->GetStrings();
    shown_service = combo->GetValue();
    ui_testing::Click(window->FindWindow(IDC_ORACLE_ORACLE));
    auto* password = Find<wxTextCtrl>(window, IDC_ORACLE_PASSWORD);
    password->SetFocus();
    ui_testing::TypeText(password, "tiger");
    ui_testing::Screenshot("sources_oracle");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(service), IDOK);
  // The services keep the order of the file, XE before ORCL, unlike the sorted homes above.
  EXPECT_EQ(services, wxArrayString(std::vector<wxString>{"XE", "ORCL"}.size(),
                                    std::vector<wxString>{"XE", "ORCL"}.data()));
  EXPECT_EQ(shown_service, "ORCL");
  EXPECT_EQ(service.m_strServiceName, u"ORCL");
  EXPECT_EQ(service.m_strUserName, u"scott");
  EXPECT_EQ(service.m_strPassword, u"tiger");
  // The click on the Oracle button set this to 1.
  EXPECT_EQ(service.m_nProvider, 1);

  COracleExpressDlg express;
  express.m_strServer = u"srv";
  WhenDialog("Oracle Express - Connection", [&](wxDialog* window) {
    auto* port = Find<wxTextCtrl>(window, IDC_EXPRESS_PORT);
    port->SetFocus();
    ui_testing::TypeText(port, "1522");
    Find<wxTextCtrl>(window, IDC_ORACLE_USER)->SetFocus();
    ui_testing::Screenshot("sources_oracle_express");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(express), IDOK);
  EXPECT_EQ(express.m_strServer, u"srv");
  EXPECT_EQ(express.m_strPort, u"1522");
  // The database is left blank and still accepted, while the server given beforehand passes
  // through unchanged.
  EXPECT_EQ(express.m_strDatabase, u"");
}

// Clicks through the options one at a time and records three control states after each step, then
// finishes with a typed server name.
TEST_F(SourceDialogsTest, SqlServerControlStatesFollowTheClicks) {
  pelmaris::core::SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
  const std::string temp = ui_testing::TestHome() + "/sqltemp";
  std::filesystem::create_directories(temp);
  LocalServerSearch search;
  CSQLServerDlg dialog{CString(temp)};
  // Starts with the login unlocked, so that the later click has something to lock.
  dialog.m_bTrustedConnection = false;
  struct State {
    bool tcp_enabled;
    bool port_shown;
    bool user_editable;
  };
  std::vector<State> states;
  bool placeholder_gone = false;
  WhenDialog("Connect to SQL Server", [&](wxDialog* window) {
    const auto record = [&] {
      // The states change in answer to events, so these are let through before the controls are
      // read.
      ui_testing::Pump(150);
      states.push_back({window->FindWindow(IDC_SQL_TCPIP)->IsEnabled(), window->FindWindow(IDC_SQL_PORT)->IsShown(),
                        Find<wxTextCtrl>(window, IDC_SQL_USER)->IsEditable()});
    };
    record();
    ui_testing::Click(window->FindWindow(IDC_SQL_2000));
    record();
    ui_testing::Click(window->FindWindow(IDC_SQL_TCPIP));
    record();
    ui_testing::Click(window->FindWindow(IDC_SQL_TRUSTED));
    record();
    auto* server = Find<wxComboBox>(window, IDC_SQL_SERVER);
    // No server is found here, so the search ends by taking out its placeholder and leaving the
    // list empty.
    placeholder_gone = ui_testing::PumpUntil([&] { return server->GetCount() == 0; }, 10000);
    ui_testing::Screenshot("sources_sql_server");
    // Refused with the test's one message; the dialog stays open for the name typed next.
    ui_testing::Click(window->FindWindow(IDOK));  // no server yet: refused
    ui_testing::Pump(100);
    server->SetFocus();
    ui_testing::TypeText(server, "SRV");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dialog), IDOK);
  dialog.EndEnumeration();
  ASSERT_EQ(states.size(), 4u);
  // At the start TCP/IP is disabled and the port hidden. Choosing version 2000 enables the box,
  // ticking it shows the port, and the trusted connection then makes the user name read-only while
  // the port stays.
  const State expected[] = {{false, false, true}, {true, false, true}, {true, true, true}, {true, true, false}};
  for (size_t state_idx = 0; state_idx < states.size(); ++state_idx) {
    SCOPED_TRACE(state_idx);
    EXPECT_EQ(states[state_idx].tcp_enabled, expected[state_idx].tcp_enabled);
    EXPECT_EQ(states[state_idx].port_shown, expected[state_idx].port_shown);
    EXPECT_EQ(states[state_idx].user_editable, expected[state_idx].user_editable);
  }
  EXPECT_TRUE(placeholder_gone);
  EXPECT_EQ(dialog.m_strServer, u"SRV");
  // 2 is the index of the third version button, the one clicked above.
  EXPECT_EQ(dialog.m_nVersion, 2);
  EXPECT_TRUE(dialog.m_bUseTcpIp);
  EXPECT_TRUE(dialog.m_bTrustedConnection);
  const auto messages = Boxes().GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Please enter a server name.");
}

// Before, a single found name took the placeholder's place unseen: the list was refilled only
// when its length changed.
TEST_F(SourceDialogsTest, SqlServerListShowsOneFoundServerAsWellAsSeveral) {
  using pelmaris::data::testing::BrowserAnswer;
  using pelmaris::data::testing::BrowserResponder;
  using pelmaris::data::testing::InstanceRecord;
  pelmaris::core::SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
  const std::string temp = ui_testing::TestHome() + "/sqltemp";
  std::filesystem::create_directories(temp);
  // The default instance MSSQLSERVER is listed by its host alone, others as host and instance:
  // ALPHA with SQLEXPRESS gives "ALPHA\SQLEXPRESS".
  const struct {
    std::string records;
    std::vector<wxString> shown;  // sorted
  } cases[] = {
      {InstanceRecord("ALPHA", "MSSQLSERVER"), {"ALPHA"}},
      {InstanceRecord("ALPHA", "MSSQLSERVER") + InstanceRecord("ALPHA", "SQLEXPRESS") + InstanceRecord("beta", "Sales"),
       {"ALPHA", "ALPHA\\SQLEXPRESS", "beta\\Sales"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.size());
    LocalServerSearch search;
    // In place before the dialog is created, so that the search finds someone to answer it.
    BrowserResponder responder("0.0.0.0", search.Port(), {BrowserAnswer(c.records)});
    CSQLServerDlg dialog{CString(temp)};
    std::vector<wxString> shown;
    bool found = false;
    WhenDialog("Connect to SQL Server", [&](wxDialog* window) {
      auto* server = Find<wxComboBox>(window, IDC_SQL_SERVER);
      found = ui_testing::PumpUntil([&] {
        // Both conditions are needed: with one server expected, the placeholder alone already
        // makes the count 1.
        return server->FindString("<searching for SQL servers>") == wxNOT_FOUND && server->GetCount() == c.shown.size();
      }, 10000);
      for (unsigned item_idx = 0; item_idx < server->GetCount(); ++item_idx) shown.push_back(server->GetString(item_idx));
      // The drop-down is opened for the picture of the longer list alone; the names were read
      // above.
      if (c.shown.size() > 1) {
        server->Popup();
        ui_testing::Pump(200);
        ui_testing::Screenshot("sources_sql_server_list");
        server->Dismiss();
      }
      ui_testing::Click(window->FindWindow(IDCANCEL));
    });
    EXPECT_EQ(RunModal(dialog), IDCANCEL);
    dialog.EndEnumeration();
    EXPECT_TRUE(found);
    // The combo box has its own sorting rules, so the names are put into plain string order, the
    // order of the expected lists.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
