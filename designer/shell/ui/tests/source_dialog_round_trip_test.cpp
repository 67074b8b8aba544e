// The data-source dialogs as a table of round trips on a project linked to a real SQLite
// database and to text files: each window shows what the project (or the link's remembered
// settings) holds, OK without a change leaves the saved project byte-identical, and a change
// made by real clicks and keys reaches the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/ScriptHost.h"
#include "designer/sources/DSNPropertySheet.h"
#include "designer/sources/DatabaseDlg.h"
#include "designer/sources/FieldsDlg.h"
#include "designer/sources/OracleDlg.h"
#include "designer/sources/QueryDialogs.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/SqlServerDlg.h"
#include "designer/sources/TableDlg.h"
#include "designer/sources/tests/local_server_search.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "designer/textfiles/FileListDlg.h"
#include "designer/textfiles/TextFileSheet.h"
#include "designer/textfiles/ui/TextFilesWindows.h"
#include "platform/core/profile.h"
#include "platform/data/connection.h"
#include "platform/data/tests/xls_writer.h"
#include "platform/ui/testing/dialog_round_trip.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using ui_testing::Boxes;
using ui_testing::ControlPicture;
using ui_testing::ClickOn;
using ui_testing::DialogPicture;
using ui_testing::Retype;
using ui_testing::RoundTrip;
using ui_testing::RoundTripResult;

// Profile section that RememberLinkSettings fills and RememberedSettings reads back.
constexpr const char16_t* kLink = u"Link";

// Where two texts part, with some bytes of each around it.
std::string Difference(const std::string& before, const std::string& after) {
  // Ends as the index of the first differing byte. When one text is the start of the other, it is
  // the length of the shorter one, so it never lies beyond either text.
  size_t at = 0;
  while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
  // Starts up to 60 bytes before the difference: a difference at byte 200 shows bytes 140 to 299,
  // one at byte 20 shows from 0. The test against 60 keeps the unsigned subtraction from wrapping.
  const size_t from = at < 60 ? 0 : at - 60;
  return "from byte " + std::to_string(at) + "\nbefore: " + before.substr(from, 160) + "\nafter:  " + after.substr(from, 160);
}

// The project: a query on a SQLite database (tables orders and customers, a view) and a query
// on text files (fixed-width, comma-delimited with a header, "|"-delimited), each holding
// values no dialog starts from.
class Project {
 public:
  // The order matters: Shop becomes query 0 and Files query 1, and tests select them by these
  // numbers. The reference copy is saved last, once both queries are complete, because
  // ExpectUnchanged compares against it byte for byte.
  Project() {
    AddShop();
    AddFiles();
    doc_.m_nCurrentQuery = 0;
    EXPECT_TRUE(doc_.OnSaveDocument(folder_.File("before.cubproj")));
    before_ = ReadBytes(folder_.File("before.cubproj"));
  }
  ~Project() { doc_.SetModifiedFlag(false); }

  // The project saved again is the file saved at the start.
  void ExpectUnchanged() {
    // Saves under a second name and compares with the bytes kept in memory. A failed ASSERT leaves
    // just this helper, so a caller's loop goes on with its next row.
    ASSERT_TRUE(doc_.OnSaveDocument(folder_.File("after.cubproj")));
    const std::string after = ReadBytes(folder_.File("after.cubproj"));
    EXPECT_TRUE(after == before_) << Difference(before_, after);
  }

  const TempFolder& Folder() const { return folder_; }
  CTarnwickDoc& Doc() { return doc_; }
  CTable& Orders() { return *orders_; }
  CTable& Stores() { return *stores_; }
  CTable& Sales() { return *sales_; }
  CTable& Pipes() { return *pipes_; }
  CQuery& Shop() { return *shop_; }
  CQuery& Files() { return *files_; }
  const CString& ConnectionString() const { return connection_; }

 private:
  void AddShop() {
    // Contains a password so that the database properties row can check that the window masks it
    // while the stored string keeps it.
    connection_ = u"Provider=MSDASQL;Driver={SQLite3};Database=" + folder_.File("shop.db") + u";PWD=s3cret;";
    pelmaris::data::Connection connection;
    connection.Open(connection_);
    for (const char16_t* sql : {u"CREATE TABLE orders (id INTEGER, customer_id INTEGER, amount REAL, note TEXT)",
                                u"CREATE TABLE customers (id INTEGER, name TEXT)",
                                u"CREATE VIEW big_orders AS SELECT * FROM orders WHERE amount > 100"}) {
      connection.Execute(sql);
    }
    shop_ = AddQuery(doc_, u"Shop");
    // Schema and table name are separated by a line feed in the source name. PropertiesOf turns it
    // into "main.orders" for display, and the display name differs from both, so a mix-up of the
    // names would show.
    orders_ = AddDatabaseTable(u"Orders 1997", u"main\norders", {u"id", u"customer_id", u"amount", u"note"});
    // One hidden column gives the show / hide dialog an unticked row and DescribeFields a flag of
    // 1.
    orders_->m_arrFields[3]->m_nHidden = 1;
    CTable* customers = AddDatabaseTable(u"customers", u"customers", {u"id", u"name"});
    // Relates orders.customer_id to customers.id. PropertiesOf marks such fields as used in a
    // relation, and the show / hide list then leaves customer_id out.
    Relate(*shop_, orders_->m_arrFields[1], customers->m_arrFields[0], 1);
  }

  void AddFiles() {
    files_ = AddQuery(doc_, u"Files");
    // Fixed-width rows: "0001" fills the 4 characters of id, "Paris" and five spaces the 10 of
    // city, and the amount takes the rest of the line, which is why its width below is -1.
    WriteBytes(folder_.File("stores.txt"), "0001Paris     12.50\r\n0002Lyon      7.25\r\n");
    stores_ = AddTextTable(u"stores", {"stores.txt"});
    // Format 2 is the fixed-width choice and 1 the delimited one, as the radio buttons expected on
    // the wizard's first page show.
    stores_->m_nTextFormat = 2;
    // Set although the table is fixed-width, a value that its expected wizard pages do not
    // mention.
    stores_->m_strFieldDelimiter = u";";
    for (const auto& [name, width] : {std::pair{u"id", 4}, {u"city", 10}, {u"amount", -1}}) {
      AddField(*stores_, name)->m_nWidth = width;
    }
    stores_->m_arrFields[2]->m_nDataType = kAdDouble;
    // The file starts with the UTF-8 byte order mark. The last hex escape ends at the "r" of
    // region because that is no hex digit; a first column name starting with a to f would be
    // swallowed by the escape.
    WriteBytes(folder_.File("sales.csv"), "\xEF\xBB\xBFregion,amount\r\n'North',10.5\r\n'South',7\r\n");
    WriteBytes(folder_.File("sales2.csv"), "\xEF\xBB\xBFregion,amount\r\n'East',3\r\n");
    // Two files with the same header make one table, so AddTextTable leaves its source name empty
    // and the file list dialog has two rows to show.
    sales_ = AddTextTable(u"regional sales", {"sales.csv", "sales2.csv"});
    sales_->m_nTextFormat = 1;
    sales_->m_strFieldDelimiter = u",";
    sales_->m_strTextDelimiter = u"'";
    sales_->m_strCharacterSet = u"65001";  // the wizard's name for UTF-8
    sales_->m_nColumnNamesInFirstLine = 1;
    AddField(*sales_, u"region");
    AddField(*sales_, u"amount", kAdDouble);
    WriteBytes(folder_.File("pipes.txt"), "7|Nord\r\n8|Sud\r\n");
    pipes_ = AddTextTable(u"pipes", {"pipes.txt"});
    pipes_->m_nTextFormat = 1;
    // A delimiter with no radio button of its own, so the wizard has to show it through the
    // "other" button and its edit.
    pipes_->m_strFieldDelimiter = u"|";
    AddField(*pipes_, u"code", kAdDouble);
    AddField(*pipes_, u"region");
  }

  // A text table as the text link makes it: one file gives the source name, several none.
  CTable* AddTextTable(const CString& name, std::initializer_list<const char*> files) {
    CTable* table = AddTable(*files_, name, 2, kSourceTextFiles);
    table->m_strSourceName = files.size() == 1 ? CString(*files.begin()) : CString();
    // The path marker stays in the string as it is; the real paths go into m_arrSourceFiles below.
    table->m_strConnectionString =
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + ###PATH### + \"\"\";Extended Properties=text;";
    table->m_strDotText = u".";
    for (const char* file : files) table->m_arrSourceFiles.Add(folder_.File(file));
    return table;
  }

  // Needs shop_ and connection_ to be set first. Fields are made as kAdDouble whatever their SQL
  // type, which is why the properties dialog is expected to show even the note column as Double.
  CTable* AddDatabaseTable(const CString& display_name, const CString& source_name,
                           std::initializer_list<const char16_t*> fields) {
    CTable* table = AddTable(*shop_, display_name, 1);
    table->m_strSourceName = source_name;
    table->m_strConnectionString = connection_;
    for (const char16_t* field : fields) AddField(*table, field, kAdDouble);
    return table;
  }

  // Declared first and therefore destroyed last, so the folder outlives the document that was
  // saved into it.
  TempFolder folder_;
  CString connection_;
  CTarnwickDoc doc_;
  // These pointers refer to queries and tables held by doc_ and own nothing. They must not be used
  // once their table has been removed from its query.
  CQuery* shop_ = nullptr;
  CQuery* files_ = nullptr;
  CTable* orders_ = nullptr;
  CTable* stores_ = nullptr;
  CTable* sales_ = nullptr;
  CTable* pipes_ = nullptr;
  std::string before_;
};

std::string Joined(std::initializer_list<CString> parts) {
  std::string text;
  // The bar also follows the last part and stands for empty parts, so a missing value keeps its
  // place: "Sales", "sa" and an empty password give "Sales|sa||".
  for (const CString& part : parts) text += part.ToUtf8() + '|';
  return text;
}

std::string Flag(bool value) { return value ? "1" : "0"; }

// The chooser empties the types while it shows them: what counts is which tables are chosen.
std::string DescribeTableDlg(const CDialogLogic& logic) {
  std::string text;
  // The cast is unchecked, here and in the other describe functions, so a row must pair each with
  // the dialog that its make builds. The text follows the order of the map, which differs from the
  // order of the rows on screen.
  for (const auto& [name, value] : static_cast<const CTableDlg&>(logic).m_mapTables) {
    text += name.ToUtf8() + (value == u"1" ? "+;" : ";");
  }
  return text;
}

std::string DescribeShowHide(const CDialogLogic& logic) {
  std::string text;
  for (const auto& [name, value] : static_cast<const CShowHideColumnsDlg&>(logic).m_mapHidden) text += name.ToUtf8() + ';';
  return text;
}

// The show / hide dialog as the table properties' button opens it.
std::unique_ptr<CShowHideColumnsDlg> ShowHideOf(const CTable& table) {
  auto logic = std::make_unique<CShowHideColumnsDlg>();
  // Relies on the relation marks in the fields, so PropertiesOf has to have run on the same table
  // before.
  LoadShowHideColumns(table, *logic);
  return logic;
}

// The table properties as the diagram's command opens them.
std::unique_ptr<CFieldsDlg> PropertiesOf(CTarnwickDoc& doc, CTable& table) {
  CQuery& query = *table.m_pQuery;
  // The mark is cleared before the relations are searched, so a second call gives a correct result
  // even after a relation has gone. A field counts when it stands on either side of a relation.
  for (const auto& field : table.m_arrFields) {
    field->m_bUsedInRelation = false;
    for (const auto& relation : query.m_arrRelations) {
      if (relation->m_pFirstField == field.get() || relation->m_pSecondField == field.get()) field->m_bUsedInRelation = true;
    }
  }
  auto logic = std::make_unique<CFieldsDlg>(&doc);
  logic->m_pTable = &table;
  logic->m_strDisplayName = table.m_strDisplayName;
  // Works on a copy, so the line feed in the table's own source name stays.
  CString source = table.m_strSourceName;
  source.Replace(u"\n", u".");
  logic->m_strOriginalTable = source;
  // The table itself is left out by name, ignoring case, and not by identity. A table whose name
  // differs just in case would be left out too.
  for (const auto& other : query.m_arrTables) {
    if (other->m_strDisplayName.CompareNoCase(table.m_strDisplayName) != 0) logic->m_arrOtherNames.Add(other->m_strDisplayName);
  }
  return logic;
}

std::string DescribeFields(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const CFieldsDlg&>(logic);
  std::string text = Joined({dialog.m_strDisplayName, dialog.m_strOriginalTable});
  // Reads the fields from the table itself, so a change that the dialog makes straight in the
  // model shows up as well. The orders table gives "Orders
  // 1997|main.orders|id0customer_id0amount0note1".
  for (const auto& field : dialog.m_pTable->m_arrFields) text += field->m_strName.ToUtf8() + Flag(field->m_nHidden != 0);
  return text;
}

// The SQL Server, Oracle and Oracle Express dialogs as their link commands open them, from the
// settings that the last link remembered.
std::unique_ptr<CSQLServerDlg> SqlServerAsRemembered(const TempFolder& folder) {
  auto logic = std::make_unique<CSQLServerDlg>(folder.Str());
  logic->LoadFromProfile();
  return logic;
}

std::string DescribeSqlServer(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const CSQLServerDlg&>(logic);
  // The flags and the version follow the last bar without separators: "112" means trusted 1,
  // TCP/IP 1 and version 2.
  return Joined({dialog.m_strServer, dialog.m_strUserName, dialog.m_strPassword, dialog.m_strPort}) +
         Flag(dialog.m_bTrustedConnection) + Flag(dialog.m_bUseTcpIp) + std::to_string(dialog.m_nVersion);
}

std::unique_ptr<COracleDlg> OracleAsRemembered(const TempFolder& folder) {
  // Two services in an order that is not alphabetical, the second with nested parentheses. The
  // combo must offer XE and ORCL in this order and must not take DESCRIPTION, ADDRESS or HOST for
  // services.
  WriteBytes(folder.File("tnsnames.ora"), "XE = (a)\nORCL = (DESCRIPTION = (ADDRESS = (HOST = h)))\n");
  auto logic = std::make_unique<COracleDlg>();
  // Points the dialog at the file just written, so the services offered do not depend on an Oracle
  // client on the machine.
  logic->m_strTnsnamesPath = folder.File("tnsnames.ora");
  logic->LoadFromProfile();
  return logic;
}

std::string DescribeOracle(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const COracleDlg&>(logic);
  return Joined({dialog.m_strServiceName, dialog.m_strUserName, dialog.m_strPassword}) +
         std::to_string(dialog.m_nProvider);
}

std::unique_ptr<COracleExpressDlg> OracleExpressAsRemembered() {
  auto logic = std::make_unique<COracleExpressDlg>();
  logic->LoadFromProfile();
  return logic;
}

std::string DescribeOracleExpress(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const COracleExpressDlg&>(logic);
  return Joined({dialog.m_strServer, dialog.m_strUserName, dialog.m_strPassword, dialog.m_strPort, dialog.m_strDatabase});
}

void RememberLinkSettings() {
  using pelmaris::core::WriteProfileInt;
  using pelmaris::core::WriteProfileString;
  // SetUp calls this for each test, which overwrites what the dialogs of an earlier test stored
  // under the same names.
  WriteProfileInt(kLink, u"SQLServerTrustedConnection", 0);
  WriteProfileString(kLink, u"SQLServerServer", u"SRV\\SALES");
  WriteProfileString(kLink, u"SQLServerUserName", u"reporter");
  WriteProfileInt(kLink, u"SQLServerTCPIP", 1);
  WriteProfileString(kLink, u"SQLServerPort", u"1533");
  WriteProfileString(kLink, u"OracleServiceName", u"ORCL");
  WriteProfileString(kLink, u"OracleUserName", u"scott");
  WriteProfileInt(kLink, u"OracleProvider", 1);
  WriteProfileString(kLink, u"OracleExpressServer", u"oxe.local");
  WriteProfileString(kLink, u"OracleExpressUserName", u"hr");
}

// The remembered settings as the link commands read them back after OK.
std::string RememberedSettings() {
  using pelmaris::core::GetProfileInt;
  using pelmaris::core::GetProfileString;
  std::string text;
  for (const char16_t* entry : {u"SQLServerServer", u"SQLServerUserName", u"SQLServerPort", u"OracleServiceName",
                                u"OracleUserName", u"OracleExpressServer", u"OracleExpressUserName"}) {
    text += GetProfileString(kLink, entry).ToUtf8() + '|';
  }
  // The default of -1 tells an entry that is missing from one stored as 0, such as the trusted
  // connection flag.
  for (const char16_t* entry : {u"SQLServerTrustedConnection", u"SQLServerTCPIP", u"OracleProvider"}) {
    text += std::to_string(GetProfileInt(kLink, entry, -1)) + '|';
  }
  return text;
}

// Access files cannot be written here: the chooser gets the catalog's four kinds as the Access
// link reads them.
std::unique_ptr<CTableDlg> AccessChooser() {
  auto logic = std::make_unique<CTableDlg>();
  // Inserted in another order than the window shows: the list is expected by type, LINK,
  // PASS-THROUGH, TABLE, VIEW, while DescribeTableDlg follows the order of insertion.
  for (const auto& [name, type] : {std::pair{u"Orders", u"TABLE"}, {u"Big orders", u"VIEW"}, {u"Remote", u"LINK"},
                                   {u"Totals", u"PASS-THROUGH"}}) {
    logic->m_mapTables.SetAt(name, type);
  }
  return logic;
}

std::string DescribeDsnSheet(const CDialogLogic& logic) {
  const auto& sheet = static_cast<const CDSNPropertySheet&>(logic);
  // System source, user source and active page, so a user source picked on the second page reads
  // "|Beta|1".
  return Joined({sheet.m_pageSystem.m_strDsn, sheet.m_pageUser.m_strDsn}) + std::to_string(sheet.m_nActivePage);
}

// The ticks of a list with check boxes, which its picture does not show.
std::vector<bool> Ticks(wxDialog& dialog, int id) {
  // The control must exist and be a list with check boxes, since neither is checked here.
  auto* list = static_cast<wxListCtrl*>(dialog.FindWindow(id));
  std::vector<bool> ticks;
  for (long row = 0; row < list->GetItemCount(); ++row) ticks.push_back(list->IsItemChecked(row));
  return ticks;
}

// Every text of the list's column shows whole.
void ExpectColumnFits(wxDialog& dialog, int id, int column) {
  auto* list = static_cast<wxListCtrl*>(dialog.FindWindow(id));
  for (long row = 0; row < list->GetItemCount(); ++row) {
    const wxString text = list->GetItemText(row, column);
    // Keeps 8 pixels of the column for the space around the text: in a column of 100 pixels a text
    // may measure at most 91.
    EXPECT_LT(list->GetTextExtent(text).x, list->GetColumnWidth(column) - 8) << text;
  }
}

wxNotebook* DsnPages(wxDialog& dialog) {
  // Climbs from a list to its page and from there to the notebook, so it depends on the list being
  // a direct child of the page. Callers look the list up again inside the page they mean, because
  // its id alone does not name the page.
  return static_cast<wxNotebook*>(dialog.FindWindow(IDC_DSN_LIST)->GetParent()->GetParent());
}

std::string WriteUserOdbcIni() {
  const std::string ini = ui_testing::TestHome() + "/odbc.ini";
  std::ofstream out(ini, std::ios::binary);
  // Neither sorted nor in one case on purpose of the check: the dialog is expected to show alpha,
  // Beta, gamma, whereas a plain byte order would put Beta first.
  for (const char* name : {"gamma", "alpha", "Beta"}) out << "[" << name << "]\nDriver=SQLite3\nDatabase=/tmp/" << name << ".db\n\n";
  // The stream is closed when the function returns, so the file is complete before a caller reads
  // it or a dialog opens.
  return ini;
}

// One dialog of the unchanged round trip: make builds its logic, the window is compared with
// expected and look, and store writes the result back before the project is saved again.
struct SourceRow {
  const char* name;
  // The rows share one project, so make must not alter anything that is saved.
  std::function<std::unique_ptr<CDialogLogic>(Project&)> make;
  // Run before the window opens and after OK; the two texts have to be equal.
  std::function<std::string(const CDialogLogic&)> describe;
  std::function<void(CDialogLogic&, Project&)> store;  // what the command does after OK
  // Texts may contain %DB% and items %FOLDER%, which WithFolder replaces, because the folder is
  // known only while the test runs.
  std::vector<ControlPicture> expected;
  std::function<void(wxDialog&)> look = nullptr;  // what the picture does not tell, read from the window
};

// For dialogs whose result this table does not write back. The row still checks that showing the
// window and pressing OK left the project alone.
void KeepsNoSource(CDialogLogic&, Project&) {}

std::vector<SourceRow> SourceRows() {
  return {
      {"database properties",
       [](Project& project) -> std::unique_ptr<CDialogLogic> {
         auto logic = std::make_unique<CDatabaseDlg>();
         logic->SetConnection(project.Orders().m_strConnectionString);
         return logic;
       },
       [](const CDialogLogic& logic) { return static_cast<const CDatabaseDlg&>(logic).GetConnection().ToUtf8(); },
       [](CDialogLogic& logic, Project& project) {
         const CString connection = static_cast<CDatabaseDlg&>(logic).GetConnection();
         // The string must come back with its real password, although the window shows asterisks;
         // otherwise it would differ here and be written to the tables. A changed string goes to
         // every table of the query, as they share one connection.
         if (connection == project.Orders().m_strConnectionString) return;
         for (const auto& table : project.Shop().m_arrTables) table->m_strConnectionString = connection;
       },
       {{IDC_CONNECTION, "text", "Provider=MSDASQL;Driver={SQLite3};Database=%DB%;PWD=********;"},
        {IDC_HELP_BUTTON, "button", "Help"}}},
      {"table properties",
       [](Project& project) { return PropertiesOf(project.Doc(), project.Orders()); }, DescribeFields, KeepsNoSource,
       {{IDC_TABLE_NAME, "text", "Orders 1997"},
        {IDC_ORIGINAL_NAME, "text", "main.orders"},
        {IDC_COLUMNS, "listctrl", wxString(), -1, -1, {"id\tDouble", "customer_id\tDouble", "amount\tDouble", "note\tDouble"}}}},
      {"show / hide columns",
       [](Project& project) {
         // Called for its marks alone; the dialog logic it returns is dropped at once. This keeps
         // the row independent of the one before it.
         PropertiesOf(project.Doc(), project.Orders());  // marks the fields used in relations
         return ShowHideOf(project.Orders());
       },
       DescribeShowHide,
       [](CDialogLogic& logic, Project& project) {
         StoreShowHideColumns(static_cast<CShowHideColumnsDlg&>(logic), project.Orders());
       },
       {{IDC_COLUMN_CHECKS, "listctrl", wxString(), -1, -1, {"id", "amount", "note"}}},
       [](wxDialog& dialog) { EXPECT_EQ(Ticks(dialog, IDC_COLUMN_CHECKS), (std::vector<bool>{true, true, false})); }},
      {"SQL query",
       [](Project&) {
         auto logic = std::make_unique<CSQLQueryDlg>();
         // The stored text has CR LF while the window is expected to show plain line feeds, so the
         // row fails if OK brings the text back with its line ends altered.
         logic->m_strSql = u"SELECT [orders].[id]\r\nFROM [orders]";
         return logic;
       },
       [](const CDialogLogic& logic) { return static_cast<const CSQLQueryDlg&>(logic).m_strSql.ToUtf8(); }, KeepsNoSource,
       {{IDC_SQL_TEXT, "text", "SELECT [orders].[id]\nFROM [orders]"}}},
      {"SQL Server as remembered",
       [](Project& project) { return SqlServerAsRemembered(project.Folder()); }, DescribeSqlServer,
       [](CDialogLogic& logic, Project&) {
         auto& dialog = static_cast<CSQLServerDlg&>(logic);
         // The search for servers is ended before the settings are stored, in the order used here
         // for a dialog that may still be searching.
         dialog.EndEnumeration();
         dialog.StoreToProfile();
       },
       {{IDC_SQL_SERVER, "combo", "SRV\\SALES"},
        {IDC_SQL_USER, "text", "reporter"},
        {IDC_SQL_TRUSTED, "check", wxString(), 0},
        // TCP/IP and its port serve the 2000 version only, which the link does not remember.
        {IDC_SQL_TCPIP, "check", wxString(), 1, -1, {}, false},
        {IDC_SQL_PORT, "text", "1533", -1, -1, {}, true, false},
        {IDC_SQL_2008, "radio", wxString(), 1}}},
      {"Oracle as remembered",
       [](Project& project) { return OracleAsRemembered(project.Folder()); }, DescribeOracle,
       [](CDialogLogic& logic, Project&) { static_cast<COracleDlg&>(logic).StoreToProfile(); },
       {{IDC_ORACLE_SERVICE, "combo", "ORCL", -1, -1, {"XE", "ORCL"}},
        {IDC_ORACLE_USER, "text", "scott"},
        {IDC_ORACLE_MICROSOFT, "radio", wxString(), 0},
        {IDC_ORACLE_ORACLE, "radio", wxString(), 1}}},
      {"Oracle Express as remembered",
       [](Project&) { return OracleExpressAsRemembered(); }, DescribeOracleExpress,
       [](CDialogLogic& logic, Project&) { static_cast<COracleExpressDlg&>(logic).StoreToProfile(); },
       {{IDC_EXPRESS_SERVER, "text", "oxe.local"}, {IDC_ORACLE_USER, "text", "hr"}}},
      {"connect to a data source",
       [](Project&) {
         auto logic = std::make_unique<CConnectDlg>();
         logic->m_strDsn = u"Sales";
         logic->m_strUserName = u"sa";
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CConnectDlg&>(logic);
         return Joined({dialog.m_strDsn, dialog.m_strUserName, dialog.m_strPassword});
       },
       KeepsNoSource,
       {{IDC_CONNECT_DSN, "text", "Sales", -1, -1, {}, false}, {IDC_CONNECT_USER, "text", "sa"}},
       // A known user only lacks the password.
       [](wxDialog& dialog) { EXPECT_EQ(wxWindow::FindFocus(), dialog.FindWindow(IDC_CONNECT_PASSWORD)); }},
      {"data source sheet on the user page",
       [](Project&) {
         auto logic = std::make_unique<CDSNPropertySheet>();
         // Pages count from 0, so this opens the sheet on its second page, the one for user data
         // sources.
         logic->m_nActivePage = 1;
         return logic;
       },
       DescribeDsnSheet, KeepsNoSource, {},
       [](wxDialog& dialog) {
         // The expectations of this row are checked here and not in the list above, because they
         // apply to the user page alone and the picture is read from that page.
         wxNotebook* pages = DsnPages(dialog);
         EXPECT_EQ(pages->GetSelection(), 1);
         const DialogPicture user = ui_testing::ReadDialog(*pages->GetPage(1));
         ui_testing::ExpectShows(user, {IDC_DSN_LIST, "listctrl", wxString(), -1, -1,
                                        {"alpha\tSQLite3", "Beta\tSQLite3", "gamma\tSQLite3"}});
       }},
      {"Access tables",
       [](Project&) { return AccessChooser(); }, DescribeTableDlg, KeepsNoSource,
       {{IDC_TABLE_LIST, "listctrl", wxString(), -1, -1,
         {"Remote\tLINK", "Totals\tPASS-THROUGH", "Orders\tTABLE", "Big orders\tVIEW"}}},
       [](wxDialog& dialog) {
         // Four rows and none ticked: a chooser must open without a selection of its own.
         EXPECT_EQ(Ticks(dialog, IDC_TABLE_LIST), std::vector<bool>(4, false));
         // Column 1 holds the type, where PASS-THROUGH is the longest text to fit.
         ExpectColumnFits(dialog, IDC_TABLE_LIST, 1);
       }},
      {"file list",
       [](Project& project) {
         auto logic = std::make_unique<CFileListDlg>(project.Doc().Services());
         for (const CString& path : project.Sales().m_arrSourceFiles) logic->m_files.Add(path);
         return logic;
       },
       [](const CDialogLogic& logic) {
         std::string text;
         for (const CString& path : static_cast<const CFileListDlg&>(logic).m_files) text += path.ToUtf8() + ';';
         return text;
       },
       [](CDialogLogic& logic, Project& project) {
         // Emptied and refilled, so the order and any deletion in the dialog carry over to the
         // table instead of the paths being added twice.
         project.Sales().m_arrSourceFiles.RemoveAll();
         for (const CString& path : static_cast<CFileListDlg&>(logic).m_files) project.Sales().m_arrSourceFiles.Add(path);
       },
       {{IDC_FILE_LIST, "listctrl", wxString(), -1, -1, {"%FOLDER%/sales.csv", "%FOLDER%/sales2.csv"}},
        {IDC_DELETE, "button", "Delete", -1, -1, {}, false}}},
  };
}

void ScreenshotOf(std::string name) {
  // Makes the row's name fit for a file name: "show / hide columns" becomes "show___hide_columns".
  // The cast is needed because isalnum is undefined for negative char values.
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  ui_testing::Screenshot("source_round_trip_" + name);
}

// The row's expectations with the test's own folder put in.
ControlPicture WithFolder(ControlPicture control, const Project& project) {
  // The control came in by value, so the row keeps its placeholders.
  const wxString folder = project.Folder().Str().ToUtf8();
  control.text.Replace("%DB%", folder + "/shop.db");
  for (wxString& item : control.items) item.Replace("%FOLDER%", folder);
  return control;
}

class SourceDialogRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // The windows have to be registered before a test opens a dialog for its logic.
    RegisterSourcesWindows();
    RegisterTextFilesWindows();
    // Message boxes are collected instead of waiting for a user; the tests then check that none
    // came up.
    Boxes().SetTestMode(true);
    Boxes().ClearMessages();
    SetScriptHostPath(ScriptHost());
    RememberLinkSettings();
    odbc_ini_ = WriteUserOdbcIni();
    // unixODBC takes the user's data sources from the file named here, so the sheet lists the
    // three sources written above and not those of whoever runs the test.
    setenv("ODBCINI", odbc_ini_.c_str(), 1);
  }
  void TearDown() override {
    // The variable belongs to the whole process and would otherwise reach tests that run later.
    unsetenv("ODBCINI");
    SetScriptHostPath(u"");
  }

  std::string odbc_ini_;
  LocalServerSearch server_search_;  // the SQL Server dialog searches on loopback only
};

TEST_F(SourceDialogRoundTrip, WindowsShowTheStoredValuesAndOkWithoutAChangeKeepsEverything) {
  // One project serves all rows. A row that changed the saved file fails at its own
  // ExpectUnchanged, and the rows after it fail too, so the first failure is the one to look at.
  Project project;
  // Taken before the first dialog and compared after the last, so it also catches a dialog that
  // rewrites odbc.ini or a remembered setting without touching the project.
  const std::string odbc_ini = ReadBytes(CString(odbc_ini_));
  const std::string settings = RememberedSettings();
  for (const SourceRow& row : SourceRows()) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDialogLogic> logic = row.make(project);
    // The lambda runs while the window is open and before OK is pressed, when row.look can still
    // read the controls.
    const RoundTripResult trip = RoundTrip(*logic, row.describe, [&](wxDialog& dialog) {
      ScreenshotOf(row.name);
      if (row.look) row.look(dialog);
    });
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    // The text after the shift operator is evaluated just when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(trip.messages.empty()) << trip.messages.front().ToUtf8();
    for (const ControlPicture& control : row.expected) ui_testing::ExpectShows(trip.shown, WithFolder(control, project));
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    // Performs the command's own write after OK. Storing unchanged values must leave the project
    // file the same, which the next line proves.
    row.store(*logic, project);
    project.ExpectUnchanged();
  }
  EXPECT_EQ(ReadBytes(CString(odbc_ini_)), odbc_ini);
  EXPECT_EQ(RememberedSettings(), settings);
}


// Each page of the text wizard as it shows, Next to the end and Finish; the page pictures.
std::vector<DialogPicture> WizardPages(CTarnwickDoc& doc, CTable& table, bool& finished) {
  std::vector<DialogPicture> pages;
  // Registered before EditTextTable, because that call does not return until the wizard has
  // closed. The handler fills pages while the call is waiting.
  ui_testing::WhenModal([&](wxWindow* window) {
    auto* wizard = static_cast<wxWizard*>(window);
    // The tables here need two or three pages. The limit of four ends the loop if a click on Next
    // does not move the wizard on, and the caller then sees a wrong number of pages.
    for (int page_idx = 0; page_idx < 4 && wizard->IsShown(); ++page_idx) {
      ui_testing::Pump(300);
      pages.push_back(ui_testing::ReadDialog(*wizard->GetCurrentPage()));
      ScreenshotOf(table.m_strDisplayName.ToUtf8() + "_page_" + std::to_string(page_idx + 1));
      // wxWizard uses this id for Next and, on the last page, for Finish, so the same click walks
      // through and completes the wizard.
      ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
    }
    ui_testing::Pump(300);
    // A wizard that is still open would block EditTextTable, so it is closed; the caller then
    // learns from finished that it did not complete.
    if (wizard->IsShown()) wizard->Close();
  });
  finished = EditTextTable(doc, table);
  return pages;
}

TEST_F(SourceDialogRoundTrip, TextWizardPagesShowTheTableAndFinishWithoutAChangeKeepsTheFile) {
  Project project;
  struct Case {
    CTable& table;
    std::vector<std::vector<ControlPicture>> pages;
  };
  // The outer list has one entry per page and its length is checked. The fixed-width table has
  // three pages, the second with an empty list: it must appear, but nothing on it is compared. The
  // delimited tables have two.
  const Case cases[] = {
      {project.Stores(),
       {{{IDC_TABLE_NAME, "text", "stores"},
         {IDC_ENCODING, "choice", "ANSI"},
         {IDC_DELIMITED, "radio", wxString(), 0},
         {IDC_FIXED_WIDTH, "radio", wxString(), 1, -1, {}, false}},
        {},
        {{IDC_FIELD_TYPE, "choice", "Text"}, {IDC_FIELD_NAME, "text", "id"}}}},
      {project.Sales(),
       {{{IDC_TABLE_NAME, "text", "regional sales"},
         {IDC_ENCODING, "choice", "UTF-8"},
         {IDC_DELIMITED, "radio", wxString(), 1},
         {IDC_FIXED_WIDTH, "radio", wxString(), 0, -1, {}, false}},
        {{IDC_COMMA, "radio", wxString(), 1},
         {IDC_SEMICOLON, "radio", wxString(), 0},
         {IDC_QUALIFIER, "combo", "'"},
         {IDC_HEADER, "check", wxString(), 1},
         {IDC_FIELD_NAME, "text", "region"}}}},
      {project.Pipes(),
       {{{IDC_TABLE_NAME, "text", "pipes"}, {IDC_DELIMITED, "radio", wxString(), 1}},
        {{IDC_OTHER, "radio", wxString(), 1},
         {IDC_OTHER_EDIT, "text", "|"},
         {IDC_HEADER, "check", wxString(), 0},
         {IDC_FIELD_NAME, "text", "code"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.m_strDisplayName.ToUtf8());
    bool finished = false;
    const std::vector<DialogPicture> pages = WizardPages(project.Doc(), c.table, finished);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(Boxes().GetMessages().empty());
    // Has to stop the test on a mismatch, as the loop below uses the same index for both lists.
    ASSERT_EQ(pages.size(), c.pages.size());
    for (size_t page_idx = 0; page_idx < pages.size(); ++page_idx) {
      SCOPED_TRACE("page " + std::to_string(page_idx + 1) + "\n" + pages[page_idx].Describe());
      for (const ControlPicture& control : c.pages[page_idx]) ui_testing::ExpectShows(pages[page_idx], control);
    }
    project.ExpectUnchanged();
  }
}

// The user's clicks on a list's row.
wxPoint RowPoint(wxListCtrl* list, long row, int x) {
  // The point is x pixels into the row and halfway down it: a row at y = 40 with a height of 20 is
  // hit at y = 50.
  wxRect rect;
  list->GetItemRect(row, rect);
  return wxPoint(rect.x + x, rect.y + rect.height / 2);
}

// An offset of 60 lands beyond the check box and selects the row, while the 12 used by ClickTick
// lands on the box itself.
void ClickRow(wxListCtrl* list, long row) { ui_testing::Click(list, RowPoint(list, row, 60)); }
void ClickTick(wxListCtrl* list, long row) { ui_testing::Click(list, RowPoint(list, row, 12)); }

wxListCtrl* List(wxWindow& parent, int id) { return static_cast<wxListCtrl*>(parent.FindWindow(id)); }

// One dialog of the change test: change works on the open window, and check runs after OK, first
// writing the result back where the model is to be examined.
struct SourceChangeRow {
  const char* name;
  std::function<std::unique_ptr<CDialogLogic>(Project&)> make;
  std::function<void(wxDialog&)> change;  // real clicks and keys
  std::function<void(CDialogLogic&, Project&)> check;  // the change reached the logic or the model
};

// The checks do not store to the profile, so a changed server or provider cannot affect a later
// row, which loads the settings written by SetUp.
std::vector<SourceChangeRow> SourceChangeRows() {
  return {
      {"database properties: text typed after the masked password",
       [](Project& project) -> std::unique_ptr<CDialogLogic> {
         auto logic = std::make_unique<CDatabaseDlg>();
         logic->SetConnection(project.Orders().m_strConnectionString);
         return logic;
       },
       [](wxDialog& dialog) {
         wxWindow* edit = dialog.FindWindow(IDC_CONNECTION);
         // Gives the edit the focus, so that the keys below, sent without a window, arrive in it.
         // End then moves the caret behind the masked text and the typing is appended.
         ui_testing::Click(edit);
         // Without a window: giving the edit the focus again would select all of it.
         ui_testing::PressKey(nullptr, WXK_END);
         ui_testing::TypeText(nullptr, "Timeout=5;");
       },
       [](CDialogLogic& logic, Project& project) {
         // The whole original string is expected, real password included, followed by the typed
         // part: text added behind the asterisks must not turn them into the password.
         EXPECT_EQ(static_cast<CDatabaseDlg&>(logic).GetConnection(), project.ConnectionString() + u"Timeout=5;");
       }},
      {"table properties: Rename",
       [](Project& project) { return PropertiesOf(project.Doc(), project.Orders()); },
       [](wxDialog& dialog) {
         // The handler must be waiting before the click, because the Rename dialog is modal and
         // the click does not come back until it has closed.
         ui_testing::WhenDialog("Rename table", [](wxDialog* rename) {
           Retype(*rename, IDC_DISPLAY_NAME_EDIT, "Orders 98");
           ClickOn(*rename, IDOK);
         });
         ClickOn(dialog, IDC_RENAME);
         // Looks at the outer window while it is still open: the new name must show there at once,
         // and the check below then finds it in the model.
         EXPECT_EQ(static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_TABLE_NAME))->GetValue(), "Orders 98");
       },
       [](CDialogLogic&, Project& project) { EXPECT_EQ(project.Orders().m_strDisplayName, u"Orders 98"); }},
      {"show / hide columns: the hidden column ticked",
       [](Project& project) {
         PropertiesOf(project.Doc(), project.Orders());
         return ShowHideOf(project.Orders());
       },
       [](wxDialog& dialog) { ClickTick(List(dialog, IDC_COLUMN_CHECKS), 2); },
       [](CDialogLogic& logic, Project& project) {
         StoreShowHideColumns(static_cast<CShowHideColumnsDlg&>(logic), project.Orders());
         // The list shows id, amount and note, without customer_id, so the ticked row 2 is field 3
         // of the table.
         EXPECT_EQ(project.Orders().m_arrFields[3]->m_nHidden, 0);
         // Field 2, amount, would be the one affected if the row number were used as the field
         // number, so it must still be visible.
         EXPECT_EQ(project.Orders().m_arrFields[2]->m_nHidden, 0);
       }},
      {"SQL Server: version 2000 and another port",
       [](Project& project) { return SqlServerAsRemembered(project.Folder()); },
       [](wxDialog& dialog) {
         // The port serves version 2000 only, so this version is chosen first and events run
         // before the port is typed.
         ClickOn(dialog, IDC_SQL_2000);
         ui_testing::Pump(100);
         Retype(dialog, IDC_SQL_PORT, "1444");
         ClickOn(dialog, IDC_SQL_TRUSTED);
       },
       [](CDialogLogic& logic, Project&) {
         auto& dialog = static_cast<CSQLServerDlg&>(logic);
         dialog.EndEnumeration();
         // Reads as server, user, empty password and port, then trusted 1 from the click, TCP/IP 1
         // as remembered and 2 for the version chosen.
         EXPECT_EQ(DescribeSqlServer(dialog), "SRV\\SALES|reporter||1444|112");
       }},
      {"Oracle: the other provider and a password",
       [](Project& project) { return OracleAsRemembered(project.Folder()); },
       [](wxDialog& dialog) {
         // The remembered provider is 1; this button brings it to 0, which is the last figure of
         // the expected text. Service and user must keep their remembered values.
         ClickOn(dialog, IDC_ORACLE_MICROSOFT);
         Retype(dialog, IDC_ORACLE_PASSWORD, "tiger");
       },
       [](CDialogLogic& logic, Project&) { EXPECT_EQ(DescribeOracle(logic), "ORCL|scott|tiger|0"); }},
      {"Oracle Express: port and database",
       [](Project&) { return OracleExpressAsRemembered(); },
       [](wxDialog& dialog) {
         Retype(dialog, IDC_EXPRESS_PORT, "1522");
         Retype(dialog, IDC_EXPRESS_DATABASE, "XEPDB1");
       },
       [](CDialogLogic& logic, Project&) { EXPECT_EQ(DescribeOracleExpress(logic), "oxe.local|hr||1522|XEPDB1|"); }},
      {"connect: the password",
       [](Project&) {
         auto logic = std::make_unique<CConnectDlg>();
         logic->m_strDsn = u"Sales";
         logic->m_strUserName = u"sa";
         return logic;
       },
       [](wxDialog& dialog) { Retype(dialog, IDC_CONNECT_PASSWORD, "pw"); },
       [](CDialogLogic& logic, Project&) {
         const auto& dialog = static_cast<const CConnectDlg&>(logic);
         EXPECT_EQ(Joined({dialog.m_strDsn, dialog.m_strUserName, dialog.m_strPassword}), "Sales|sa|pw|");
       }},
      {"data source sheet: a user data source clicked",
       [](Project&) {
         auto logic = std::make_unique<CDSNPropertySheet>();
         // The click below goes to row 1 of this page's list. The sources are sorted there without
         // regard to case, so that row is Beta.
         logic->m_nActivePage = 1;
         return logic;
       },
       [](wxDialog& dialog) { ClickRow(List(*DsnPages(dialog)->GetPage(1), IDC_DSN_LIST), 1); },
       [](CDialogLogic& logic, Project&) { EXPECT_EQ(DescribeDsnSheet(logic), "|Beta|1"); }},
      {"Access tables: one ticked",
       [](Project&) { return AccessChooser(); },
       [](wxDialog& dialog) { ClickTick(List(dialog, IDC_TABLE_LIST), 2); },
       [](CDialogLogic& logic, Project&) {
         // On screen the rows are Remote, Totals, Orders, Big orders, so ticking row 2 chooses
         // Orders. The map names it first, as it was inserted first.
         EXPECT_EQ(DescribeTableDlg(logic), "Orders+;Big orders;Remote;Totals;");
       }},
      {"file list: the first file deleted",
       [](Project& project) {
         auto logic = std::make_unique<CFileListDlg>(project.Doc().Services());
         for (const CString& path : project.Sales().m_arrSourceFiles) logic->m_files.Add(path);
         return logic;
       },
       [](wxDialog& dialog) {
         ClickRow(List(dialog, IDC_FILE_LIST), 0);
         // Delete is disabled until a file is selected. Events have to run after the click on the
         // row, or the click on the button would find it still disabled.
         ui_testing::Pump(100);
         ClickOn(dialog, IDC_DELETE);
       },
       [](CDialogLogic& logic, Project& project) {
         const auto& dialog = static_cast<const CFileListDlg&>(logic);
         // An ASSERT, since the next line reads element 0.
         ASSERT_EQ(dialog.m_files.GetSize(), 1);
         EXPECT_EQ(dialog.m_files[0], project.Folder().File("sales2.csv"));
       }},
  };
}

TEST_F(SourceDialogRoundTrip, AChangeMadeWithClicksAndKeysReachesTheModel) {
  for (const SourceChangeRow& row : SourceChangeRows()) {
    SCOPED_TRACE(row.name);
    // A new project for each row, because the changes are meant to reach the model. It is declared
    // before logic and so outlives it, which matters as some dialogs hold pointers to its document
    // and tables.
    Project project;
    Boxes().ClearMessages();
    std::unique_ptr<CDialogLogic> logic = row.make(project);
    // No describe function is passed: before and after are meant to differ here, and row.check
    // judges the result.
    const RoundTripResult trip = RoundTrip(*logic, nullptr, row.change);
    EXPECT_EQ(trip.result, IDOK) << trip.before_ok.Describe();
    EXPECT_TRUE(trip.messages.empty()) << trip.messages.front().ToUtf8();
    row.check(*logic, project);
  }
}

// Runs a link command; when its table chooser opens, reads it, lets pick tick rows as a user
// does, and presses OK. The chooser as it opened.
DialogPicture ChooserOf(const std::function<void()>& command, const std::function<void(wxDialog&)>& pick,
                        const std::string& screenshot) {
  DialogPicture shown;
  // Registered before the command runs, because the command does not return until the chooser has
  // closed.
  ui_testing::WhenDialog("Tables", [&](wxDialog* dialog) {
    ui_testing::Pump(200);
    // Read before pick touches the list, so the picture shows the chooser as the command filled
    // it.
    shown = ui_testing::ReadDialog(*dialog);
    if (!screenshot.empty()) ScreenshotOf(screenshot);
    if (pick) pick(*dialog);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  command();
  return shown;
}

CString MakeWorkbook(const TempFolder& folder) {
  const CString book = folder.File("book.xls");
  // Two sheets, each with its column names in the first row. The chooser is expected to list them
  // as "Regions$" and "Sales$", in alphabetical order and not in that of the workbook.
  pelmaris::data::testing::XlsWriter::Write(
      book.ToUtf8(), {{u"Sales", {{u"Region", u"Amount"}, {u"North", 10.5}}}, {u"Regions", {{u"Region"}, {u"North"}}}});
  return book;
}

void LinkExcel(Project& project) {
  CStringArray books;
  books.Add(MakeWorkbook(project.Folder()));
  project.Doc().OnLinkExcelFiles(books);
}

std::vector<CString> FieldNames(const CTable& table) {
  std::vector<CString> names;
  // Keeps the order of the table, so comparing the result checks the order of the fields as well
  // as their names.
  for (const auto& field : table.m_arrFields) names.push_back(field->m_strName);
  return names;
}

// Compares with case and returns nullptr if no table has the name, so callers assert the result
// first. The pointer belongs to the query and is valid only while the table stays in it.
const CTable* TableNamed(const CQuery& query, const CString& name) {
  for (const auto& table : query.m_arrTables) {
    if (table->m_strDisplayName == name) return table.get();
  }
  return nullptr;
}

TEST_F(SourceDialogRoundTrip, LinkCommandsChoosersShowTheSourceAndOkWithoutATickKeepsTheFile) {
  // The chooser remembers this box in the profile, and another test leaves it ticked. Writing 0
  // makes the expected state independent of the order in which the tests run.
  pelmaris::core::WriteProfileInt(u"Settings", u"prefixWithSchemaName", 0);
  Project project;
  const struct {
    const char* name;
    std::function<void(Project&)> command;
    std::vector<ControlPicture> expected;
  } cases[] = {
      {"Excel sheets", LinkExcel, {{IDC_TABLE_LIST, "listctrl", wxString(), -1, -1, {"Regions$\tTABLE", "Sales$\tTABLE"}}}},
      {"more tables of the query's database",
       [](Project& project) { project.Doc().OnAddMoreTables(); },
       {{IDC_SHOW_ONLY_TABLES, "check", wxString(), 1},
        {IDC_PREFIX_WITH_SCHEMA, "check", wxString(), 0},
        {IDC_TABLE_LIST, "listctrl", wxString(), -1, -1, {"customers\tTABLE", "orders\tTABLE"}}}},
  };
  // With nothing ticked, OK must add no table and raise no message, so both commands can run on
  // one project and the saved file stays the same after each.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DialogPicture shown = ChooserOf([&] { c.command(project); }, nullptr, c.name);
    for (const ControlPicture& control : c.expected) ui_testing::ExpectShows(shown, control);
    EXPECT_TRUE(Boxes().GetMessages().empty());
    project.ExpectUnchanged();
  }
  // The default of -1 shows that the entry exists and is still 0, not that it has been removed.
  EXPECT_EQ(pelmaris::core::GetProfileInt(u"Settings", u"prefixWithSchemaName", -1), 0);
}

TEST_F(SourceDialogRoundTrip, LinkCommandsAddWhatIsTickedInTheirChoosers) {
  pelmaris::core::WriteProfileInt(u"Settings", u"prefixWithSchemaName", 0);
  {
    SCOPED_TRACE("Excel sheets");
    Project project;
    // Row 1 is "Sales$", as "Regions$" sorts before it.
    ChooserOf([&] { LinkExcel(project); }, [](wxDialog& dialog) { ClickTick(List(dialog, IDC_TABLE_LIST), 1); }, "");
    const CTable* sales = TableNamed(project.Shop(), u"Sales$");
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(FieldNames(*sales), (std::vector<CString>{u"Region", u"Amount"}));
    // The file list is asserted to hold one path before that path is read.
    ASSERT_EQ(sales->m_arrSourceFiles.GetSize(), 1);
    EXPECT_EQ(sales->m_arrSourceFiles[0], project.Folder().File("book.xls"));
  }
  {
    SCOPED_TRACE("a view of the query's database, once views are shown");
    Project project;
    ChooserOf([&] { project.Doc().OnAddMoreTables(); },
              [](wxDialog& dialog) {
                // Both boxes start ticked and cleared in that order, so these clicks bring the
                // views in and turn the schema prefix on.
                ClickOn(dialog, IDC_SHOW_ONLY_TABLES);
                ClickOn(dialog, IDC_PREFIX_WITH_SCHEMA);
                ui_testing::Pump(200);
                auto* list = List(dialog, IDC_TABLE_LIST);
                // The two tables and the view. On a mismatch the ASSERT leaves this lambda alone,
                // and ChooserOf still presses OK, so the modal chooser cannot hang the test.
                ASSERT_EQ(list->GetItemCount(), 3);
                // Found by its text, so the check does not depend on where the view is sorted in.
                ClickTick(list, list->FindItem(-1, "big_orders"));
              },
              "");
    const CTable* view = TableNamed(project.Shop(), u"big_orders");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(FieldNames(*view), (std::vector<CString>{u"id", u"customer_id", u"amount", u"note"}));
    EXPECT_EQ(view->m_strConnectionString, project.ConnectionString());
    // The box ticked in the chooser is remembered on OK; it was 0 at the start of the test.
    EXPECT_EQ(pelmaris::core::GetProfileInt(u"Settings", u"prefixWithSchemaName", -1), 1);
  }
  {
    SCOPED_TRACE("a typed OLE DB connection string");
    Project project;
    // Links go into the current query, so Files, query 1, is chosen and emptied: the one table
    // counted below can then only come from the link. The project's accessors for single text
    // tables must not be used after this.
    project.Doc().m_nCurrentQuery = 1;
    project.Files().m_arrTables.RemoveAll();
    // This command opens two dialogs in turn, first for the connection string and then the
    // chooser. Both handlers have to be in place before it starts.
    ui_testing::WhenDialog("Database", [&](wxDialog* dialog) {
      Retype(*dialog, IDC_CONNECTION, project.ConnectionString().ToUtf8());
      ClickOn(*dialog, IDOK);
    });
    ChooserOf([&] { project.Doc().OnLinkOleDb(); },
              [](wxDialog& dialog) {
                auto* list = List(dialog, IDC_TABLE_LIST);
                ClickTick(list, list->FindItem(-1, "customers"));
              },
              "");
    ASSERT_EQ(project.Files().m_arrTables.GetSize(), 1);
    EXPECT_EQ(project.Files().m_arrTables[0]->m_strSourceName, u"customers");
    // The table must carry the string just as it was typed, with its password and without a mask.
    EXPECT_EQ(project.Files().m_arrTables[0]->m_strConnectionString, project.ConnectionString());
  }
}

TEST_F(SourceDialogRoundTrip, TextWizardFieldNameTypedReachesTheTable) {
  Project project;
  ui_testing::WhenModal([&](wxWindow* window) {
    auto* wizard = static_cast<wxWizard*>(window);
    ui_testing::Pump(300);
    // Leaves the first page as it is. The table is delimited, so the second page is also the last,
    // and it opens with the first field selected.
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
    ui_testing::Pump(300);
    Retype(*wizard, IDC_FIELD_NAME, "area");
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));  // Finish
    ui_testing::Pump(300);
    if (wizard->IsShown()) wizard->Close();
  });
  // Returns false when the wizard was closed without finishing, in which case the names below
  // would say nothing.
  ASSERT_TRUE(EditTextTable(project.Doc(), project.Sales()));
  EXPECT_EQ(FieldNames(project.Sales()), (std::vector<CString>{u"area", u"amount"}));
  // Renaming the first field must not reset the type of the second.
  EXPECT_EQ(project.Sales().m_arrFields[1]->m_nDataType, kAdDouble);
}

}  // namespace
