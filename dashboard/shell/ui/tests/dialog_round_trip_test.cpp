// The dashboard's dialogs as a table of round trips: each window shows the settings its command
// loads, and OK without a change hands the same settings back to be saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/vlbox.h>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/FileDependency.h"
#include "dashboard/engine/PropertyValues.h"
#include "dashboard/engine/PublishSettings.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/Styles.h"
#include "dashboard/shell/ColorPalette.h"
#include "dashboard/shell/ColorPaletteDlg.h"
#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/DependsDlg.h"
#include "dashboard/shell/FTPDlg.h"
#include "dashboard/shell/GmailDlg.h"
#include "dashboard/shell/ImportImageDependencyDlg.h"
#include "dashboard/shell/ImportTextDependencyDlg.h"
#include "dashboard/shell/OrganizeStylesDlg.h"
#include "dashboard/shell/RegistryDlg.h"
#include "dashboard/shell/SaveStyleDlg.h"
#include "dashboard/shell/SendEmailDlg.h"
#include "dashboard/shell/SendToDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "dashboard/shell/TemplateScan.h"
#include "dashboard/shell/VariableEditDlg.h"
#include "dashboard/shell/VariablesDlg.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "dashboard/shell/ui/tests/windowed_services.h"
#include "platform/core/registry.h"
#include "platform/ui/testing/dialog_round_trip.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::Retype;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;

// Turns the settings into one text, such as "/tmp/result.htm|1", which the round trip compares
// before and after the dialog.
std::string DescribeCopy(const CDialogLogic& logic) {
  const CopySettings& settings = static_cast<const CCopyToFolderDlg&>(logic).m_settings;
  return settings.destFile.ToUtf8() + "|" + (settings.copyDependencies ? "1" : "0");
}

// One case of the copy dialog: the stored settings and the controls that must show them.
struct Row {
  const char* name;
  CopySettings stored;  // what the settings hold when the command runs
  std::vector<ControlPicture> expected;
};

TEST(DashboardDialogRoundTrip, CopyToFolderShowsAndKeepsItsSettings) {
  // The windows have to be installed before RoundTrip can open one for a dialog's logic.
  InstallDashboardWindows();
  // The two rows cover both states of the check box. The second path contains an ampersand, which
  // wxWidgets treats as a shortcut mark in labels, so the row shows that the field displays it as
  // plain text.
  const std::vector<Row> rows{
      {"with dependencies",
       {true, u"/srv/www/sales/result.htm"},
       {{CCopyToFolderDlg::IDC_DEST_FILE, "text", "/srv/www/sales/result.htm"},
        {CCopyToFolderDlg::IDC_COPY_DEPENDENCIES, "check", "Copy Dependencies too", 1}}},
      {"page only",
       {false, u"/tmp/Sales & Costs/result.htm"},
       {{CCopyToFolderDlg::IDC_DEST_FILE, "text", "/tmp/Sales & Costs/result.htm"},
        {CCopyToFolderDlg::IDC_COPY_DEPENDENCIES, "check", "Copy Dependencies too", 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The settings go through the store and back before the dialog gets them, so the dialog starts
    // from loaded values and not from the row's own copy.
    SaveCopySettings(row.stored);
    CCopyToFolderDlg logic;
    logic.m_settings = LoadCopySettings();
    const RoundTripResult trip = RoundTrip(logic, DescribeCopy);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    EXPECT_TRUE(trip.messages.empty());
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    // Writing back what the dialog returned and loading it again checks the whole way to the
    // store, not just the dialog's members.
    SaveCopySettings(logic.m_settings);
    const CopySettings saved = LoadCopySettings();
    EXPECT_EQ(saved.destFile, row.stored.destFile);
    EXPECT_EQ(saved.copyDependencies, row.stored.copyDependencies);
  }
}

// A picture of the open dialog, to look at its layout: <build>/screenshots/dashboard_round_trip_<name>.png.
void Snap(std::string name) {
  // Row names contain spaces, so "Google Account" ends up as Google_Account in the file name.
  std::replace(name.begin(), name.end(), ' ', '_');
  pelmaris::ui::testing::Screenshot("dashboard_round_trip_" + name);
}

// Changes the row's controls by real events, presses OK and checks the change reached its home.
template <class Row>
void ExpectChangeReaches(const Row& row) {
  // A new logic object is made, so the edit starts from what is stored now and not from the object
  // the untouched pass has used.
  auto changed = row.make();
  // The callback runs while the dialog is open and before OK is pressed, so the picture shows the
  // edited controls.
  const RoundTripResult edit = RoundTrip(*changed, row.describe, [&row](wxDialog& dialog) {
    row.change(dialog);
    Snap(row.name);
  });
  EXPECT_EQ(edit.result, IDOK) << edit.before_ok.Describe();
  // The edit is still only in the dialog's logic after OK; store carries it to its home, and
  // reached then looks there. Asking before store would find the old value in rows whose dialog
  // does not write by itself.
  row.store(*changed);
  EXPECT_TRUE(row.reached()) << edit.logic_after;
}

// Reads the whole user registry file without newline conversion. A file that cannot be opened
// gives an empty string, so two failed reads would compare equal; the caller therefore also checks
// that the first result is not empty.
std::string RegistryBytes() {
  std::ifstream in(pelmaris::core::Registry::DefaultUserFile(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One set of mail values shared by the mail rows, so the expected controls in those rows have to
// be changed along with it. The noAuthentication flag is left at its default, which the Send Via
// row expects to be off.
MailSettings StoredMail() {
  MailSettings settings;
  settings.subject = u"Sales of {Month}";
  settings.to = u"anna@example.org, bert@example.org";
  // The Send To row expects this number as the selected index of its choice control.
  settings.sendMethod = 1;
  settings.server = u"mail.example.org";
  settings.port = u"2525";
  settings.ssl = false;
  settings.from = u"reports@example.org";
  settings.replyTo = u"sales@example.org";
  settings.username = u"reports";
  settings.password = u"s3cret";
  return settings;
}

// Joins the fields with bars and puts the method and the two flags at the end without separators.
// For the stored mail the text ends in "|100": method 1, no SSL, and authentication not switched
// off.
std::string DescribeMail(const MailSettings& s) {
  return (s.subject + u"|" + s.to + u"|" + s.server + u"|" + s.port + u"|" + s.from + u"|" + s.replyTo + u"|" +
          s.username + u"|" + s.password)
             .ToUtf8() +
         '|' + std::to_string(s.sendMethod) + std::to_string(s.ssl) + std::to_string(s.noAuthentication);
}

// A settings dialog on values saved in the registry file: the saved values, loaded as the
// command loads them, show in the window, and saving what an untouched OK gives back leaves
// the file byte-identical.
struct SettingsRow {
  // Used as the trace label of a failure and, for rows with an edit, in the name of the
  // screenshot.
  const char* name;
  std::function<void()> seed;  // saves the stored values
  // Loads the settings the way the command does; called again for the edit, so it must not rely on
  // an earlier call.
  std::function<std::unique_ptr<CDialogLogic>()> make;
  std::function<std::string(const CDialogLogic&)> describe;
  std::function<void(CDialogLogic&)> store;
  std::vector<ControlPicture> expected;
  // Rows that leave this null end after the untouched pass; a row that sets it must also set
  // reached, which is called without a check.
  std::function<void(wxDialog&)> change = nullptr;  // a user's edit with real events
  std::function<bool()> reached = nullptr;          // the edit is in the saved settings
};

TEST(DashboardDialogRoundTrip, SettingsDialogsShowTheSavedValuesAndKeepTheRegistryFile) {
  InstallDashboardWindows();
  // The ids of the Send Via controls come from this table and not from constants of the class, so
  // the expected list reads them from here.
  const CSendViaDlg::Controls& via = CSendViaDlg::kDashboardControls;
  const std::vector<SettingsRow> rows{
      {"FTP",
       [] { SaveFtpSettings({u"ftp.example.org", u"2121", true, true, u"uploader", u"pa55", u"/www/{Month}/sales.htm"}); },
       [] {
         // The logic is filled before its window exists; the window then has to show these values.
         auto logic = std::make_unique<CFTPDlg>();
         logic->m_settings = LoadFtpSettings();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const FtpSettings& s = static_cast<const CFTPDlg&>(logic).m_settings;
         // Both flags follow the last bar; with the seeded values the text ends in "|11".
         return (s.server + u"|" + s.port + u"|" + s.username + u"|" + s.password + u"|" + s.destFile).ToUtf8() + '|' +
                std::to_string(s.ssl) + std::to_string(s.uploadDependencies);
       },
       [](CDialogLogic& logic) { SaveFtpSettings(static_cast<CFTPDlg&>(logic).m_settings); },
       {{CFTPDlg::IDC_SERVER, "text", "ftp.example.org"},
        {CFTPDlg::IDC_PORT, "text", "2121"},
        {CFTPDlg::IDC_FTPS, "check", wxString(), 1},
        {CFTPDlg::IDC_USERNAME, "text", "uploader"},
        {CFTPDlg::IDC_PASSWORD, "text", "pa55"},
        {CFTPDlg::IDC_DEST_FILE, "text", "/www/{Month}/sales.htm"},
        {CFTPDlg::IDC_UPLOAD_DEPENDENCIES, "check", wxString(), 1}}},
      {"Send Via",
       [] {
         // The general mail settings and the credentials are saved by two calls, and this row
         // expects values from both, such as the server and the user name.
         SaveMailSettings(StoredMail(), false);
         SaveMailCredentials(StoredMail());
       },
       [] {
         auto logic = std::make_unique<CSendViaDlg>();
         logic->LoadFromMail(LoadMailSettings(false));
         return logic;
       },
       [](const CDialogLogic& logic) {
         // The dialog writes into fresh settings, so the text shows what the dialog itself holds;
         // anything it does not write appears with its default.
         MailSettings settings;
         static_cast<const CSendViaDlg&>(logic).StoreToMail(settings);
         return DescribeMail(settings);
       },
       [](CDialogLogic& logic) {
         // Starts from the stored settings, so fields that StoreToMail does not touch are written
         // back as they were. Starting from empty settings would replace them with defaults and
         // change the file.
         MailSettings settings = LoadMailSettings(false);
         static_cast<const CSendViaDlg&>(logic).StoreToMail(settings);
         SaveMailSettings(settings, false);
         SaveMailCredentials(settings);
       },
       {{via.server, "text", "mail.example.org"},
        {via.port, "text", "2525"},
        {via.secureSmtp, "check", wxString(), 0},
        {via.noAuthentication, "check", wxString(), 0},
        {via.username, "text", "reports"},
        {via.password, "text", "s3cret"},
        {via.from, "text", "reports@example.org"},
        {via.replyTo, "text", "sales@example.org"}}},
      {"Send by email",
       [] {
         SaveMailSettings(StoredMail(), false);
         SaveMailCredentials(StoredMail());
       },
       [] {
         auto logic = std::make_unique<CSendEmailDlg>(false);
         logic->m_strCaption = u"Send via Email";
         // This dialog works on a whole MailSettings object, so store can save that object
         // directly without loading the rest first.
         logic->m_settings = LoadMailSettings(false);
         return logic;
       },
       [](const CDialogLogic& logic) { return DescribeMail(static_cast<const CSendEmailDlg&>(logic).m_settings); },
       [](CDialogLogic& logic) {
         const MailSettings& settings = static_cast<CSendEmailDlg&>(logic).m_settings;
         SaveMailSettings(settings, false);
         SaveMailCredentials(settings);
       },
       {{CSendEmailDlg::IDC_SUBJECT, "text", "Sales of {Month}"},
        {CSendEmailDlg::IDC_RECIPIENTS, "text", "anna@example.org, bert@example.org"},
        {CSendEmailDlg::IDC_SERVER, "text", "mail.example.org"}}},
      {"Send To",
       [] { SaveMailSettings(StoredMail(), false); },
       [] {
         const MailSettings settings = LoadMailSettings(false);
         // The dialog gets the recipients as one comma-separated text and shows them as a list
         // with one address to a line.
         auto logic = std::make_unique<CSendToDlg>(settings.to);
         logic->m_nSendMethod = settings.sendMethod;
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CSendToDlg&>(logic);
         return (dialog.m_strList + u"|" + dialog.m_strFile).ToUtf8() + "|" + std::to_string(dialog.m_nMode) +
                std::to_string(dialog.m_nSendMethod);
       },
       [](CDialogLogic& logic) {
         const auto& dialog = static_cast<const CSendToDlg&>(logic);
         MailSettings settings = LoadMailSettings(false);
         // The recipients are taken from the dialog as one text again. It must match the seeded
         // text exactly, including the comma and the space, or the registry file would differ
         // after an untouched OK.
         settings.to = dialog.m_strRecipients;
         settings.sendMethod = dialog.m_nSendMethod;
         SaveMailSettings(settings, false);
       },
       {{CSendToDlg::kDashboardControls.listRadio, "radio", wxString(), 1},
        {CSendToDlg::kDashboardControls.list, "text", "anna@example.org\nbert@example.org"},
        {CSendToDlg::kDashboardControls.sendMethod, "choice", wxString(), -1, 1}}},
      {"Google Account",
       [] { SaveMailCredentials(StoredMail()); },
       [] {
         // This dialog edits just the two credentials, so they are copied one by one from the
         // loaded settings.
         const MailSettings settings = LoadMailSettings(false);
         auto logic = std::make_unique<CGmailDlg>();
         logic->m_strUsername = settings.username;
         logic->m_strPassword = settings.password;
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CGmailDlg&>(logic);
         return (dialog.m_strUsername + u"|" + dialog.m_strPassword).ToUtf8();
       },
       [](CDialogLogic& logic) {
         const auto& dialog = static_cast<const CGmailDlg&>(logic);
         // The other fields come from the store and the two edited ones replace theirs, then the
         // credentials are saved; the general settings are not written by this row.
         MailSettings settings = LoadMailSettings(false);
         settings.username = dialog.m_strUsername;
         settings.password = dialog.m_strPassword;
         SaveMailCredentials(settings);
       },
       {{CGmailDlg::IDC_USERNAME, "text", "reports"}, {CGmailDlg::IDC_PASSWORD, "text", "s3cret"}},
       [](wxDialog& dialog) { Retype(dialog, CGmailDlg::IDC_PASSWORD, "n3w pass"); },
       [] { return LoadMailSettings(false).password == CString(u"n3w pass"); }},
  };
  for (const SettingsRow& row : rows) {
    SCOPED_TRACE(row.name);
    row.seed();
    // Taken after seeding, so values left by earlier rows are part of both readings and a
    // difference can only come from the untouched OK and its store.
    const std::string before = RegistryBytes();
    std::unique_ptr<CDialogLogic> logic = row.make();
    const RoundTripResult trip = RoundTrip(*logic, row.describe);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    EXPECT_TRUE(trip.messages.empty());
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    row.store(*logic);
    EXPECT_FALSE(before.empty());
    // Compared as a plain condition, so a failure does not print the whole registry file, as
    // EXPECT_EQ would.
    EXPECT_TRUE(RegistryBytes() == before);
    if (!row.change) continue;
    ExpectChangeReaches(row);
  }
}

// The dashboard's own dialogs on a dashboard holding non-default values: every window shows
// them, OK without a change leaves the saved dashboard byte-identical, and a control changed
// with real events reaches the dashboard.
class DocumentRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallDashboardWindows(); }

  void SetUp() override {
    // The tests of this fixture share the folder; its files are written anew by each set-up, and
    // SavedBytes overwrites its own.
    folder_ = pelmaris::ui::testing::TestHome() + "/round_trip";
    std::filesystem::create_directories(folder_);
    ASSERT_TRUE(doc_.OnNewDocument());
    // The new document already holds one variable, "projectname", so there are four after these
    // calls. The script has a Windows line break, which the text control shows as a plain newline
    // and OK must turn back, or the saved file would change.
    AddVariable(u"sales_year", kVariableScript, [](CVariable& v) { v.m_strCode = u"value = Year(Now)\r\nvalue = value - 1"; });
    AddVariable(u"quarter_start", kVariableDate, [](CVariable& v) {
      // Values for each field of the date editor; the negative offset checks that the sign
      // survives the way through a text field.
      v.m_strReferenceDate = u"First day of month";
      v.m_nOffset = -3;
      v.m_strOffsetUnit = u"Months";
      v.m_strDateFormat = u"%d.%m.%Y";
    });
    AddVariable(u"region", kVariableRegistry, [](CVariable& v) { v.m_strRegistryPath = u"HKEY_CURRENT_USER\\Software\\Pelmaris\\Region"; });
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_NAME, u"Sales");
    report->SetValue(IDS_REPORT_TYPE, u"Bar Report");
    // Four colours separated by semicolons; the palette dialog is expected to list four entries.
    report->SetValue(IDS_BARS_PALETTE, u"255;65280;16711680;8421504");
    report->SetValue(IDS_MDX_QUERY, u"SELECT [Measures].[Unit Sales] ON 0\r\nFROM [Sales]");
    doc_.m_arrReports.Add(std::move(report));
    for (const char* name : {"style.css", "logo.png"}) {
      const std::string source = folder_ + "/" + name;
      // The stream is a temporary that closes at the end of this statement. The file must be
      // complete by then, because the dependency built in the next statement reads its data from
      // it.
      std::ofstream(source) << "contents of " << name;
      doc_.m_arrFileDependencies.Add(std::make_unique<CFileDependency>(CString(name), CString(source), 0));
    }
    doc_.m_dashboard.SetValue(IDS_TEMPLATE, u"<html><body>\r\n<h1>[pelmarisvariable:sales_year]</h1>\r\n</body></html>");
  }

  // Name and kind are set before the callback fills in the fields for that kind; the document then
  // takes ownership.
  void AddVariable(const char16_t* name, int kind, const std::function<void(CVariable&)>& fill) {
    auto variable = std::make_unique<CVariable>();
    variable->m_strName = name;
    variable->m_nKind = kind;
    fill(*variable);
    doc_.m_arrVariables.Add(std::move(variable));
  }
  // The set-up adds one variable for each kind asked for here, so the kind works as a key. The
  // reference points into the document's own object, so writing through it changes the dashboard;
  // an unknown kind throws instead of returning something usable.
  CVariable& Variable(int kind) {
    for (auto& variable : doc_.m_arrVariables) {
      if (variable->m_nKind == kind) return *variable;
    }
    throw std::logic_error("no variable of that kind");
  }
  // Saves the current document under the given name and returns the file's bytes. The save is
  // checked with EXPECT_TRUE because the ASSERT macros return without a value, which a function
  // returning a string does not allow.
  std::string SavedBytes(const char* name) {
    const std::string path = folder_ + "/" + name + ".dashboard";
    EXPECT_TRUE(doc_.OnSaveDocument(CString(path)));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string folder_;
  // GoogleTest builds a new fixture object for each test, so edits made in one test do not reach
  // the next.
  CDashboardDoc doc_;
};

// Picks the editor class from the variable's kind and loads the variable into it. The kind must be
// one of the three handled here, since otherwise no editor is created and the lines below have
// nothing to fill.
std::unique_ptr<CDialogLogic> EditVariable(CDashboardDoc& doc, CVariable& variable) {
  std::unique_ptr<CVariableEditDlg> logic;
  if (variable.m_nKind == kVariableScript) logic = std::make_unique<CVariableDlg>(doc.m_arrVariables, true);
  if (variable.m_nKind == kVariableDate) logic = std::make_unique<CVariableDateDlg>(doc.m_arrVariables, true);
  if (variable.m_nKind == kVariableRegistry) logic = std::make_unique<CVariableRegistryDlg>(doc.m_arrVariables, true);
  logic->m_strName = variable.m_strName;
  logic->FillFrom(variable);
  return logic;
}

// Lets the editor write into an empty variable and describes that, so the text shows what OK would
// hand back and not what the dashboard holds. Fields the editor does not write keep the value of a
// new variable.
std::string DescribeVariable(const CDialogLogic& logic) {
  CVariable variable;
  static_cast<const CVariableEditDlg&>(logic).CopyTo(variable);
  return (variable.m_strName + u"|" + variable.m_strCode + u"|" + variable.m_strReferenceDate + u"|" + variable.m_strOffsetUnit +
          u"|" + variable.m_strDateFormat + u"|" + variable.m_strRegistryPath)
             .ToUtf8() +
         "|" + std::to_string(variable.m_nOffset);
}

TEST_F(DocumentRoundTrip, VariablePaletteAndDependencyDialogsShowTheDashboardAndKeepItsFile) {
  struct Row {
    const char* name;
    std::function<std::unique_ptr<CDialogLogic>()> make;
    std::function<std::string(const CDialogLogic&)> describe;
    std::function<void(CDialogLogic&)> store;  // what the command does after OK
    std::vector<ControlPicture> expected;
    std::function<void(wxDialog&)> change;  // a user's edit with real events
    std::function<bool()> reached;          // the edit is in the dashboard
  };
  // Builds the row for one variable from its kind. The lambdas find the variable again at each
  // call, so make loads the current values and reached sees what store has just written. They
  // capture the kind by value because the row outlives this call.
  const auto variable_row = [this](const char* name, int kind, std::vector<ControlPicture> expected,
                                   std::function<void(wxDialog&)> change, std::function<bool(const CVariable&)> reached) {
    return Row{name,
               [this, kind] { return EditVariable(doc_, Variable(kind)); },
               DescribeVariable,
               [this, kind](CDialogLogic& logic) { static_cast<CVariableEditDlg&>(logic).CopyTo(Variable(kind)); },
               std::move(expected),
               std::move(change),
               [this, kind, reached] { return reached(Variable(kind)); }};
  };
  // The rows run in this order on the same document and their edits stay in it; they touch
  // different parts of the dashboard, so no row needs the values another one has changed.
  const std::vector<Row> rows{
      variable_row(
          "VBScript variable", kVariableScript,
          {{CVariableEditDlg::IDC_NAME, "text", "sales_year"}, {CVariableDlg::IDC_CODE, "text", "value = Year(Now)\nvalue = value - 1"}},
          [](wxDialog& dialog) { Retype(dialog, CVariableDlg::IDC_CODE, "value = 2024"); },
          [](const CVariable& v) { return v.m_strCode == CString(u"value = 2024"); }),
      variable_row("date variable", kVariableDate,
                   {{CVariableEditDlg::IDC_NAME, "text", "quarter_start"},
                    {CVariableDateDlg::IDC_REFERENCE, "choice", "First day of month"},
                    {CVariableDateDlg::IDC_OFFSET, "text", "-3"},
                    {CVariableDateDlg::IDC_UNIT, "choice", "Months"},
                    {CVariableDateDlg::IDC_FORMAT, "text", "%d.%m.%Y"}},
                   [](wxDialog& dialog) { Retype(dialog, CVariableDateDlg::IDC_OFFSET, "7"); },
                   [](const CVariable& v) { return v.m_nOffset == 7; }),
      variable_row("registry variable", kVariableRegistry,
                   {{CVariableEditDlg::IDC_NAME, "text", "region"},
                    {CVariableRegistryDlg::IDC_PATH, "text", "HKEY_CURRENT_USER\\Software\\Pelmaris\\Region"}},
                   [](wxDialog& dialog) { Retype(dialog, CVariableRegistryDlg::IDC_PATH, "HKEY_CURRENT_USER\\Software\\Pelmaris\\Area"); },
                   [](const CVariable& v) { return v.m_strRegistryPath == CString(u"HKEY_CURRENT_USER\\Software\\Pelmaris\\Area"); }),
      {"colour palette",
       [this] {
         auto logic = std::make_unique<CColorPaletteDlg>(WindowedServices());
         // The stored text is parsed into colours here and joined again by describe and store. The
         // joined text must equal the stored one character for character, or the saved dashboard
         // would differ after an untouched OK.
         ParsePalette(doc_.m_arrReports[0]->GetValue(IDS_BARS_PALETTE), logic->m_colors);
         return logic;
       },
       [](const CDialogLogic& logic) { return JoinPalette(static_cast<const CColorPaletteDlg&>(logic).m_colors).ToUtf8(); },
       [this](CDialogLogic& logic) {
         doc_.m_arrReports[0]->SetValue(IDS_BARS_PALETTE, JoinPalette(static_cast<CColorPaletteDlg&>(logic).m_colors));
       },
       {},
       [](wxDialog& dialog) {
         // A wxVListBox draws its own rows and holds no texts that could be read. The row
         // therefore has no expected controls, and the number of colours is checked here instead.
         EXPECT_EQ(static_cast<wxVListBox*>(dialog.FindWindow(IDC_COLOR_LIST))->GetItemCount(), 4u) << "the stored colours";
         // Queued before the click because the button asks its question while the click is being
         // handled.
         pelmaris::ui::CWinAppEx::Get()->GetUiServices().QueueAnswer(IDYES);  // "delete all colors?"
         pelmaris::ui::testing::Click(dialog.FindWindow(IDC_DELETE_ALL_COLORS));
       },
       [this] { return doc_.m_arrReports[0]->GetValue(IDS_BARS_PALETTE).IsEmpty(); }},
      {"dependencies",
       [this] {
         // The dialog gets the document itself and not a copy, so describe reads the document and
         // store has nothing to do.
         auto logic = std::make_unique<CDependsDlg>(doc_);
         logic->m_strPreviewFolder = doc_.m_strTempFolder;
         return logic;
       },
       [this](const CDialogLogic&) {
         std::string names;
         // Lists the names in document order, so a changed order would count as a difference as
         // well.
         for (const auto& dependency : doc_.m_arrFileDependencies) names += dependency->m_strName.ToUtf8() + "|";
         return names;
       },
       [](CDialogLogic&) {},  // the dialog changes the dashboard itself
       {{CDependsDlg::IDC_LIST, "list", wxString(), -1, -1, {"logo.png", "style.css"}}},
       [](wxDialog& dialog) {
         auto* list = static_cast<wxListBox*>(dialog.FindWindow(CDependsDlg::IDC_LIST));
         // The list is sorted by name although style.css was added first: index 0 is logo.png and
         // index 1 is style.css. Removing index 1 therefore leaves logo.png, which reached looks
         // for.
         list->SetSelection(1);
         // Selecting from code sends no event in a wxListBox, so the event a user's click would
         // cause is built by hand; without it the dialog would not hear of the selection.
         wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
         selected.SetEventObject(list);
         selected.SetInt(1);
         list->GetEventHandler()->ProcessEvent(selected);
         pelmaris::ui::testing::Pump(100);
         pelmaris::ui::CWinAppEx::Get()->GetUiServices().QueueAnswer(IDYES);  // "remove?"
         pelmaris::ui::testing::Click(dialog.FindWindow(CDependsDlg::IDC_REMOVE));
         pelmaris::ui::testing::Pump(100);
       },
       [this] { return doc_.m_arrFileDependencies.GetSize() == 1 && doc_.m_arrFileDependencies[0]->m_strName == CString(u"logo.png"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Taken anew for each row, because the edits of earlier rows are already in the document.
    const std::string before = SavedBytes("before");
    auto logic = row.make();
    const RoundTripResult trip = RoundTrip(*logic, row.describe);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    EXPECT_TRUE(trip.messages.empty());
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    // Stored before the second save, so the comparison covers what the dialog handed back and not
    // only the document it left alone.
    row.store(*logic);
    EXPECT_TRUE(SavedBytes("after") == before) << "OK without a change keeps the dashboard";

    // The second pass uses a new logic object, loaded from the dashboard after the untouched OK.
    auto changed = row.make();
    const RoundTripResult edit = RoundTrip(*changed, row.describe, row.change);
    EXPECT_EQ(edit.result, IDOK) << edit.before_ok.Describe();
    row.store(*changed);
    EXPECT_TRUE(row.reached()) << edit.logic_after;
  }
}

// The MDX and HTML dialogs, as the grid's buttons open them: closed without a change they hand
// back the same text, and the saved dashboard stays byte-identical.
TEST_F(DocumentRoundTrip, MdxAndHtmlDialogsHandBackTheTextUnchanged) {
  const std::string before = SavedBytes("before");
  CMyReport& report = *doc_.m_arrReports[0];
  // A copy, so the text that comes back can be compared with the one still held by the report.
  CString query = report.GetValue(IDS_MDX_QUERY);
  wxString shown_query;
  // Set up before the call below, which does not return until the dialog has closed; the handler
  // waits a moment and then closes it with Escape.
  pelmaris::ui::testing::WhenModal([&](wxWindow* dialog) {
    pelmaris::ui::testing::Pump(200);
    shown_query = pelmaris::ui::testing::ReadDialog(*dialog).Describe();
    pelmaris::ui::testing::PressKey(dialog, WXK_ESCAPE);
  });
  // The path leads to no cube file, so the dialog must also open without one and still hand back
  // the query, including its Windows line break.
  query = WindowedServices().editMdxQuery(u"/nonexistent/sales.cub", query);
  EXPECT_EQ(query, report.GetValue(IDS_MDX_QUERY));
  // Written back although it should be equal, so that the final save compares the text that went
  // through the dialog.
  report.SetValue(IDS_MDX_QUERY, query);

  CString html = doc_.m_dashboard.GetValue(IDS_TEMPLATE);
  pelmaris::ui::testing::WhenModal([&](wxWindow* dialog) {
    pelmaris::ui::testing::Pump(200);
    pelmaris::ui::testing::PressKey(dialog, WXK_ESCAPE);
  });
  html = WindowedServices().editHtmlTemplate(html);
  EXPECT_EQ(html, doc_.m_dashboard.GetValue(IDS_TEMPLATE));
  // The template goes the same way as the query; both texts are back in the document before the
  // bytes are compared.
  doc_.m_dashboard.SetValue(IDS_TEMPLATE, html);
  EXPECT_TRUE(SavedBytes("after") == before);
}

// The Variables list opens the selected variable's editor on its stored values: OK there and
// Close without a change keep the dashboard, and a field retyped in the editor reaches it.
TEST_F(DocumentRoundTrip, VariablesListOpensTheEditorOnTheStoredVariable) {
  // Builds the callback that drives the list dialog and the editor opened from it. The edit is
  // copied into the callback, which is called after this function has returned; the picture is
  // held by reference, so the caller's variable must live until the round trip is over.
  const auto modify = [](std::function<void(wxDialog&)> edit, pelmaris::ui::testing::DialogPicture& shown) {
    return [edit, &shown](wxDialog& list_dialog) {
      auto* list = static_cast<wxListBox*>(list_dialog.FindWindow(CVariablesDlg::IDC_LIST));
      // The entry is looked up by its name because the list is sorted: sales_year was added before
      // the other two but is listed last.
      list->SetSelection(list->FindString("sales_year"));
      // As with any selection made from code, the list sends no event of its own, so the dialog is
      // told by hand.
      wxCommandEvent selected(wxEVT_LISTBOX, list->GetId());
      selected.SetEventObject(list);
      selected.SetInt(list->GetSelection());
      list->GetEventHandler()->ProcessEvent(selected);
      pelmaris::ui::testing::Pump(100);
      Snap("Variables");
      // Must be waiting before Modify is clicked, as that click opens the editor on top of the
      // list. The control id tells the editor apart from the list dialog, which is open at the
      // same time.
      pelmaris::ui::testing::WhenModalWith(CVariableDlg::IDC_CODE, [edit, &shown](wxDialog* editor) {
        pelmaris::ui::testing::Pump(100);
        // Read before the edit, so the picture shows the stored values even when a field is
        // retyped afterwards.
        shown = pelmaris::ui::testing::ReadDialog(*editor);
        // An empty function stands for "no edit", and the editor is then simply closed with OK.
        if (edit) edit(*editor);
        Snap("VBScript variable from the list");
        pelmaris::ui::testing::Click(editor->FindWindow(IDOK));
      });
      pelmaris::ui::testing::Click(list_dialog.FindWindow(CVariablesDlg::IDC_MODIFY));
      pelmaris::ui::testing::Pump(100);
    };
  };
  // Describes the document's variables and not the dialog's members, because the dialog works on
  // the document's own array.
  const auto describe = [this](const CDialogLogic&) {
    std::string variables;
    for (const auto& variable : doc_.m_arrVariables) variables += (variable->m_strName + u"=" + variable->m_strCode).ToUtf8() + "|";
    return variables;
  };
  const std::string before = SavedBytes("before");
  pelmaris::ui::testing::DialogPicture editor;
  CVariablesDlg untouched(doc_.m_arrVariables);
  // The null pointer becomes an empty function, so this pass opens the editor and presses OK in
  // both windows without typing anything.
  const RoundTripResult trip = RoundTrip(untouched, describe, modify(nullptr, editor));
  EXPECT_EQ(trip.result, IDOK) << "the editor's OK counts as a change";
  pelmaris::ui::testing::ExpectShows(
      trip.shown, {CVariablesDlg::IDC_LIST, "list", wxString(), -1, -1, {"projectname", "quarter_start", "region", "sales_year"}});
  pelmaris::ui::testing::ExpectShows(editor, {CVariableEditDlg::IDC_NAME, "text", "sales_year"});
  pelmaris::ui::testing::ExpectShows(editor, {CVariableDlg::IDC_CODE, "text", "value = Year(Now)\nvalue = value - 1"});
  // The list shows the names sorted, but the array in the document must keep its order; this text
  // is built in array order and would show a change.
  EXPECT_EQ(trip.logic_after, trip.logic_before);
  EXPECT_TRUE(SavedBytes("after") == before) << "OK without a change keeps the dashboard";

  CVariablesDlg changed(doc_.m_arrVariables);
  const RoundTripResult edit =
      RoundTrip(changed, describe, modify([](wxDialog& dialog) { Retype(dialog, CVariableDlg::IDC_CODE, "value = 2024"); }, editor));
  EXPECT_EQ(edit.result, IDOK);
  // No store step comes before this check: the retyped code is expected in the document as soon as
  // the dialog has closed.
  EXPECT_EQ(Variable(kVariableScript).m_strCode, CString(u"value = 2024"));
}

// The bytes of every file below a folder, with their paths, in name order.
std::string FolderBytes(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  }
  // A directory iterator promises no order, so two unchanged folders could give different texts
  // without the sort.
  std::sort(paths.begin(), paths.end());
  std::string bytes;
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    // The path goes in front of the content, so a renamed file changes the text even if its bytes
    // are the same. Folders themselves are skipped, so an empty one leaves no trace.
    bytes += path + "\n" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) + "\n";
  }
  return bytes;
}

// The style dialogs and the dependency imports on stored values: each shows them, OK without a
// change leaves the files it writes (the style files, the dashboard) byte-identical, and a
// control changed with real events reaches them.
TEST_F(DocumentRoundTrip, StyleAndImportDialogsShowTheStoredValuesAndKeepTheFiles) {
  CMyReport& report = *doc_.m_arrReports[0];
  const CString style_folder = GetStyleFolderFor(report);
  // The last part of the folder's path is the label expected at the top of the Organize Styles
  // tree.
  const CString type = FileNamePart(style_folder);
  // The names are chosen to show how lists are ordered: "blue" is expected before "Corporate",
  // while a plain character comparison would put the capital C first.
  ASSERT_TRUE(SaveStyle(report, style_folder, u"Corporate"));
  ASSERT_TRUE(SaveStyle(report, style_folder, u"blue"));
  const std::string styles = GetStylesFolder().ToUtf8();

  const CString css_text = u"body {\r\n  color: #333;\r\n}\r\n";
  const CString css_source(folder_ + "/theme.css");
  // Written in binary mode so the Windows line breaks reach the file unchanged on any platform.
  std::ofstream(css_source.ToUtf8(), std::ios::binary) << css_text.ToUtf8();
  auto css = std::make_unique<CFileDependency>(CString(u"theme.css"), css_source, 1);
  // The data read from the source file is replaced by the UTF-16 form. Store writes that same form
  // for an untouched import, so the saved dashboards can match only if the record starts out with
  // it.
  css->m_data = Utf16Bytes(css_text);  // as an import stores a text
  // The size has to follow the data, as the helper below also keeps it; a size left from the
  // source file would make the first store change the dashboard.
  css->m_nSize = static_cast<int>(css->m_data.size());
  doc_.m_arrFileDependencies.Add(std::move(css));
  const CString logo_source(folder_ + "/logo.png");
  CStringArray known_files;

  struct Row {
    const char* name;
    std::function<std::unique_ptr<CDialogLogic>()> make;
    std::function<std::string(const CDialogLogic&)> describe;
    std::function<void(CDialogLogic&)> store;  // what the command does after OK
    // Called before the dialog and again after store, so it must give the same result when nothing
    // has changed.
    std::function<std::string()> saved;        // the files OK must leave as they were
    std::vector<ControlPicture> expected;
    // Queued for the untouched pass only; it also sets how many messages that pass must show: one
    // if not 0, none otherwise.
    int answer;  // to the question an untouched OK asks (0: none)
    std::function<void(wxDialog&)> change;
    std::function<bool()> reached;
  };
  // The return type is written out because a plain lambda would return a copy, and changes made to
  // it would not reach the document.
  const auto dependency = [this](const char16_t* name) -> CFileDependency& {
    for (auto& record : doc_.m_arrFileDependencies) {
      if (record->m_strName == CString(name)) return *record;
    }
    throw std::logic_error("no such dependency");
  };
  const auto take = [](CFileDependency& record, std::vector<std::uint8_t> data) {
    // The size is taken before the move, since the vector can no longer be relied on to hold the
    // data afterwards.
    record.m_nSize = static_cast<int>(data.size());
    record.m_data = std::move(data);
  };
  const auto exists = [](const CString& path) { return std::filesystem::exists(path.ToUtf8()); };
  // The order of the rows matters: the edit in the first one saves the style "Summer", which the
  // second expects in its tree and then deletes.
  const std::vector<Row> rows{
      {"Save Style",
       [&] {
         auto logic = std::make_unique<CSaveStyleDlg>();
         logic->m_strFolder = style_folder;
         logic->m_strName = u"Corporate";
         return logic;
       },
       [](const CDialogLogic& logic) { return static_cast<const CSaveStyleDlg&>(logic).GetPath().ToUtf8(); },
       [&](CDialogLogic& logic) {
         const auto& dialog = static_cast<const CSaveStyleDlg&>(logic);
         // An untouched OK saves the same report as "Corporate" once more, which must give the
         // same bytes; with the retyped name it creates a new file instead.
         EXPECT_TRUE(SaveStyle(report, dialog.m_strFolder, dialog.m_strName));
       },
       [&] { return FolderBytes(styles); },
       {{CSaveStyleDlg::IDC_NAMES, "combo", "Corporate", -1, -1, {"blue", "Corporate"}}},
       IDOK,  // "This style already exists. Do you want to overwrite it?"
       [](wxDialog& dialog) { Retype(dialog, CSaveStyleDlg::IDC_NAMES, "Summer"); },
       [&] { return exists(StyleFilePath(style_folder, u"Summer")); }},
      {"Organize Styles",
       [&] {
         auto logic = std::make_unique<COrganizeStylesDlg>();
         // The dialog gets the root of the styles folders, not the folder of the report's type, so
         // the type appears as the top level of its tree and the styles below it.
         logic->m_strStorage = GetStylesFolder();
         return logic;
       },
       [](const CDialogLogic& logic) { return static_cast<const COrganizeStylesDlg&>(logic).m_strStorage.ToUtf8(); },
       [](CDialogLogic&) {},  // the dialog changes the files itself
       [&] { return FolderBytes(styles); },
       {{COrganizeStylesDlg::IDC_STORAGE, "text", pelmaris::ui::ToWx(GetStylesFolder())},
        {COrganizeStylesDlg::IDC_TREE, "tree", wxString(), -1, -1,
         {pelmaris::ui::ToWx(type), "  blue", "  Corporate", "  Summer"}}},
       0,
       [](wxDialog& dialog) {
         auto* tree = static_cast<wxTreeCtrl*>(dialog.FindWindow(COrganizeStylesDlg::IDC_TREE));
         wxTreeItemIdValue cookie;
         const wxTreeItemId folder = tree->GetFirstChild(tree->GetRootItem(), cookie);
         // The styles are sorted by name, so "Summer" comes last, after "blue" and "Corporate".
         const wxTreeItemId summer = tree->GetLastChild(folder);
         // Unlike the list box above, a wxTreeCtrl sends its selection events when the item is
         // selected from code, so none is built by hand.
         tree->SelectItem(summer);
         pelmaris::ui::testing::Pump(100);
         pelmaris::ui::CWinAppEx::Get()->GetUiServices().QueueAnswer(IDYES);  // "delete this style?"
         pelmaris::ui::testing::Click(dialog.FindWindow(COrganizeStylesDlg::IDC_DELETE));
         pelmaris::ui::testing::Pump(100);
       },
       [&] { return !exists(StyleFilePath(style_folder, u"Summer")) && exists(StyleFilePath(style_folder, u"blue")); }},
      {"text dependency import",
       [&] {
         auto logic = std::make_unique<CImportTextDependencyDlg>(known_files);
         logic->m_strName = u"theme.css";
         logic->m_strSource = css_source;
         return logic;
       },
       [](const CDialogLogic& logic) {  // the text is read when the window opens
         const auto& dialog = static_cast<const CImportTextDependencyDlg&>(logic);
         // The text itself is left out on purpose: it is still missing before the window opens and
         // filled afterwards, so the comparison would fail without an edit.
         return (dialog.m_strName + u"|" + dialog.m_strSource).ToUtf8();
       },
       [&](CDialogLogic& logic) {
         const auto& dialog = static_cast<const CImportTextDependencyDlg&>(logic);
         // The control shows plain newlines, but the text taken here must have its Windows line
         // breaks again, or the bytes would differ from those stored at the start.
         take(dependency(u"theme.css"), Utf16Bytes(dialog.m_strText));
       },
       [this] { return SavedBytes("imported"); },
       {{CImportTextDependencyDlg::IDC_NAME, "text", "theme.css"},
        {CImportTextDependencyDlg::IDC_SOURCE, "text", pelmaris::ui::ToWx(css_source)},
        {CImportTextDependencyDlg::IDC_TEXT, "text", "body {\n  color: #333;\n}\n"}},
       0,
       [](wxDialog& dialog) { Retype(dialog, CImportTextDependencyDlg::IDC_TEXT, "p { margin: 0; }"); },
       [&] { return dependency(u"theme.css").m_data == Utf16Bytes(u"p { margin: 0; }"); }},
      {"image dependency import",
       [&] {
         auto logic = std::make_unique<CImportImageDependencyDlg>();
         logic->m_strName = u"logo.png";
         logic->m_strSource = logo_source;
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CImportImageDependencyDlg&>(logic);
         return (dialog.m_strName + u"|" + dialog.m_strSource).ToUtf8();
       },
       [&](CDialogLogic& logic) {
         const auto& dialog = static_cast<const CImportImageDependencyDlg&>(logic);
         // Found by its old name, before the line below gives it a new one. After the edit there
         // is no "logo.png" any more, so a further call of this store would throw.
         CFileDependency& record = dependency(u"logo.png");
         // A temporary dependency reads the source file, and its data goes into the existing
         // record, which keeps its place in the array.
         take(record, CFileDependency(dialog.m_strName, dialog.m_strSource, 0).m_data);
         record.m_strName = dialog.m_strName;
       },
       [this] { return SavedBytes("imported"); },
       {{CImportImageDependencyDlg::IDC_NAME, "text", "logo.png"},
        {CImportImageDependencyDlg::IDC_SOURCE, "text", pelmaris::ui::ToWx(logo_source)}},
       0,
       [](wxDialog& dialog) { Retype(dialog, CImportImageDependencyDlg::IDC_NAME, "brand.png"); },
       [&] {
         // Searches by the new name, because the helper that looks records up would throw instead
         // of answering no.
         return std::any_of(doc_.m_arrFileDependencies.begin(), doc_.m_arrFileDependencies.end(),
                            [](const auto& record) { return record->m_strName == CString(u"brand.png"); });
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Taken after the edits of earlier rows, so the new style and the changed text already belong
    // to the state that must be kept.
    const std::string before = row.saved();
    auto logic = row.make();
    // An answer is queued only where a question is expected; one that nobody asks for could be
    // taken by a later dialog.
    if (row.answer) pelmaris::ui::CWinAppEx::Get()->GetUiServices().QueueAnswer(row.answer);
    const RoundTripResult trip = RoundTrip(*logic, row.describe);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    EXPECT_EQ(trip.messages.size(), row.answer ? 1u : 0u);
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    row.store(*logic);
    EXPECT_TRUE(row.saved() == before) << "OK without a change keeps the files";

    // The edit pass queues no general answer: "Summer" is a new name, so nothing is overwritten,
    // and the row that deletes a style queues its own.
    ExpectChangeReaches(row);
  }
}

// The registry browser of a registry variable: it opens on the two root keys, and a value
// chosen by expanding keys becomes the variable's path.
TEST_F(DocumentRoundTrip, RegistryBrowserShowsTheRootsAndItsChoiceReachesTheVariable) {
  // "Area" is a value inside the key "Region", so the path chosen below ends in a value name and
  // not in a key.
  pelmaris::core::Registry::Current().SetValue(u"Software\\Pelmaris\\Region", u"Area", pelmaris::core::RegistryValue::String(u"North"));
  const auto describe = [](const CDialogLogic& logic) { return static_cast<const CRegistryDlg&>(logic).m_strPath.ToUtf8(); };
  CRegistryDlg untouched;
  const RoundTripResult trip = RoundTrip(untouched, describe);
  EXPECT_EQ(trip.result, IDOK);
  pelmaris::ui::testing::ExpectShows(trip.shown, {CRegistryDlg::IDC_TREE, "tree", wxString(), -1, -1, {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}});
  // OK without a selection is accepted and leaves the path empty.
  EXPECT_EQ(trip.logic_after, "") << "nothing chosen";

  CRegistryDlg changed;
  const RoundTripResult edit = RoundTrip(changed, describe, [](wxDialog& dialog) {
    auto* tree = static_cast<wxTreeCtrl*>(dialog.FindWindow(CRegistryDlg::IDC_TREE));
    wxTreeItemIdValue cookie;
    // The first entry below the hidden root is HKEY_CURRENT_USER, the one the value was written
    // under.
    wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie);
    // Goes down one level for each name: three keys, then the value. An item is expanded before
    // its children are searched, as they do not exist until then.
    for (const char* name : {"Software", "Pelmaris", "Region", "Area"}) {
      tree->Expand(item);  // its children are read as the user opens it
      pelmaris::ui::testing::Pump(50);
      wxTreeItemId child = tree->GetFirstChild(item, cookie);
      while (child.IsOk() && tree->GetItemText(child) != name) child = tree->GetNextChild(item, cookie);
      // A failed ASSERT in here leaves only this callback; the test itself goes on and fails at
      // the path compared at the end.
      ASSERT_TRUE(child.IsOk()) << name;
      item = child;
    }
    tree->SelectItem(item);
    pelmaris::ui::testing::Pump(100);
    Snap("registry browser");
  });
  EXPECT_EQ(edit.result, IDOK);
  CVariable& variable = Variable(kVariableRegistry);
  variable.m_strRegistryPath = changed.m_strPath;  // as the variable's "..." takes it
  // The tree shows the root by its long name, but the path is expected with the short form HKCU.
  EXPECT_EQ(variable.m_strRegistryPath, CString(u"HKCU\\Software\\Pelmaris\\Region\\Area"));
}

}  // namespace
