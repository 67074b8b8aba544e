// The dashboard's dialogs as a table of round trips: each window shows the settings its command
// loads, and OK without a change hands the same settings back to be saved.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dashboard/engine/PublishSettings.h"
#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/FTPDlg.h"
#include "dashboard/shell/SendEmailDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "platform/core/registry.h"
#include "platform/ui/testing/dialog_round_trip.h"

namespace {

using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;

std::string DescribeCopy(const CDialogLogic& logic) {
  const CopySettings& settings = static_cast<const CCopyToFolderDlg&>(logic).m_settings;
  return settings.destFile.ToUtf8() + "|" + (settings.copyDependencies ? "1" : "0");
}

struct Row {
  const char* name;
  CopySettings stored;  // what the settings hold when the command runs
  std::vector<ControlPicture> expected;
};

TEST(DashboardDialogRoundTrip, CopyToFolderShowsAndKeepsItsSettings) {
  InstallDashboardWindows();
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
    SaveCopySettings(row.stored);
    CCopyToFolderDlg logic;
    logic.m_settings = LoadCopySettings();
    const RoundTripResult trip = RoundTrip(logic, DescribeCopy);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    EXPECT_TRUE(trip.messages.empty());
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    SaveCopySettings(logic.m_settings);
    const CopySettings saved = LoadCopySettings();
    EXPECT_EQ(saved.destFile, row.stored.destFile);
    EXPECT_EQ(saved.copyDependencies, row.stored.copyDependencies);
  }
}

std::string RegistryBytes() {
  std::ifstream in(pelmaris::core::Registry::DefaultUserFile(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

MailSettings StoredMail() {
  MailSettings settings;
  settings.subject = u"Sales of {Month}";
  settings.to = u"anna@example.org, bert@example.org";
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
  const char* name;
  std::function<void()> seed;  // saves the stored values
  std::function<std::unique_ptr<CDialogLogic>()> make;
  std::function<std::string(const CDialogLogic&)> describe;
  std::function<void(CDialogLogic&)> store;
  std::vector<ControlPicture> expected;
};

void StoreSendVia(const CSendViaDlg& dialog, MailSettings& settings) {
  settings.server = dialog.m_strServer;
  settings.port = dialog.m_strPort;
  settings.ssl = dialog.m_bSecureSMTP;
  settings.noAuthentication = dialog.m_bNoAuthentication;
  settings.username = dialog.m_strUsername;
  settings.password = dialog.m_strPassword;
  settings.from = dialog.m_strFrom;
  settings.replyTo = dialog.m_strReplyTo;
}

TEST(DashboardDialogRoundTrip, SettingsDialogsShowTheSavedValuesAndKeepTheRegistryFile) {
  InstallDashboardWindows();
  const CSendViaDlg::Controls& via = CSendViaDlg::kDashboardControls;
  const std::vector<SettingsRow> rows{
      {"FTP",
       [] { SaveFtpSettings({u"ftp.example.org", u"2121", true, true, u"uploader", u"pa55", u"/www/{Month}/sales.htm"}); },
       [] {
         auto logic = std::make_unique<CFTPDlg>();
         logic->m_settings = LoadFtpSettings();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const FtpSettings& s = static_cast<const CFTPDlg&>(logic).m_settings;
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
         SaveMailSettings(StoredMail(), false);
         SaveMailCredentials(StoredMail());
       },
       [] {
         const MailSettings settings = LoadMailSettings(false);
         auto logic = std::make_unique<CSendViaDlg>();
         logic->m_strServer = settings.server;
         logic->m_strPort = settings.port;
         logic->m_bSecureSMTP = settings.ssl;
         logic->m_bNoAuthentication = settings.noAuthentication;
         logic->m_strUsername = settings.username;
         logic->m_strPassword = settings.password;
         logic->m_strFrom = settings.from;
         logic->m_strReplyTo = settings.replyTo;
         return logic;
       },
       [](const CDialogLogic& logic) {
         MailSettings settings;
         StoreSendVia(static_cast<const CSendViaDlg&>(logic), settings);
         return DescribeMail(settings);
       },
       [](CDialogLogic& logic) {
         MailSettings settings = LoadMailSettings(false);
         StoreSendVia(static_cast<const CSendViaDlg&>(logic), settings);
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
  };
  for (const SettingsRow& row : rows) {
    SCOPED_TRACE(row.name);
    row.seed();
    const std::string before = RegistryBytes();
    std::unique_ptr<CDialogLogic> logic = row.make();
    const RoundTripResult trip = RoundTrip(*logic, row.describe);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    EXPECT_TRUE(trip.messages.empty());
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    row.store(*logic);
    EXPECT_FALSE(before.empty());
    EXPECT_TRUE(RegistryBytes() == before);
  }
}

}  // namespace
