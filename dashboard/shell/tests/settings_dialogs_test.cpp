// The publishing dialogs' logic and the commands around them, without a window: the headless
// runner answers the dialogs as a user would.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "dashboard/engine/PublishSettings.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/FTPDlg.h"
#include "dashboard/shell/PublishCommands.h"
#include "dashboard/shell/SendEmailDlg.h"
#include "dashboard/shell/SendToDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "dashboard/shell/WaitDlg.h"
#include "dashboard/shell/tests/dialog_test_fixture.h"
#include "platform/core/profile.h"
#include "platform/core/program_folder.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/core/ui_services.h"

namespace {

namespace fs = std::filesystem;
using pelmaris::core::GetHeadlessModalRunner;
using pelmaris::core::GetHeadlessUiServices;

using SettingsDialogs = DialogTestFixture;

TEST_F(SettingsDialogs, VariableInsertsAtTheCaretReplacingTheSelection) {
  CFTPDlg dlg;
  for (const char16_t* name : {u"projectname", u"today", u"region"}) dlg.m_arrVariableNames.Add(name);
  const struct {
    const char16_t* before;
    int selStart, selEnd;
    UINT id;
    const char16_t* after;
    int caret;
  } cases[] = {
      {u"/x.htm", 1, 1, 32801, u"/[pelmarisvariable:today]x.htm", 25},
      {u"/old.htm", 1, 4, 32800, u"/[pelmarisvariable:projectname].htm", 31},
      {u"/a", 2, 99, 32802, u"/a[pelmarisvariable:region]", 27},  // a caret past the end stays at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << CString(c.after).ToUtf8());
    dlg.m_settings.destFile = c.before;
    dlg.m_nSelStart = c.selStart;
    dlg.m_nSelEnd = c.selEnd;
    ASSERT_TRUE(dlg.OnInsertVariable(c.id));
    EXPECT_EQ(dlg.m_settings.destFile, CString(c.after));
    EXPECT_EQ(dlg.m_nSelStart, c.caret);
    EXPECT_EQ(dlg.m_nSelEnd, c.caret);
  }
  // Ids that name no variable change nothing.
  dlg.m_settings.destFile = u"/x";
  for (const UINT id : {32803u, 32799u, 33000u}) EXPECT_FALSE(dlg.OnInsertVariable(id));
  EXPECT_EQ(dlg.m_settings.destFile, CString(u"/x"));
}

TEST_F(SettingsDialogs, VariableMenuExplainsWhenThereIsNoneAndListsAtMostTwoHundred) {
  CCopyToFolderDlg dlg;
  EXPECT_FALSE(dlg.OnVariableMenu());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], CString(u"There is no variable available for this dashboard. Please click the Variables button on the toolbar to create new variables."));
  for (int i = 0; i < 250; ++i) dlg.m_arrVariableNames.Add(CString(std::to_string(i)));
  EXPECT_TRUE(dlg.OnVariableMenu());
  const CStringArray names = dlg.GetMenuNames();
  ASSERT_EQ(names.GetSize(), 200);
  EXPECT_EQ(names[199], CString(u"199"));
}

TEST_F(SettingsDialogs, SendToEnablesByModeAndTheTaskProgramUsesItsOwnIds) {
  CSendToDlg list(u"a@x");
  list.OnInitDialog();
  EXPECT_TRUE(list.IsControlEnabled(1090));
  for (const int id : {1003, 1087, 1047}) EXPECT_FALSE(list.IsControlEnabled(id));
  list.m_nMode = CSendToDlg::kFile;
  list.OnModeChanged();
  EXPECT_FALSE(list.IsControlEnabled(1090));
  EXPECT_TRUE(list.IsControlEnabled(1047));

  CSendToDlg task(u"[/r.txt]", CSendToDlg::kTaskControls);
  task.OnInitDialog();
  EXPECT_EQ(task.GetDialogId(), 143u);
  EXPECT_TRUE(task.IsControlEnabled(1117));
  EXPECT_EQ(GetSendMethodNames().GetSize(), 3);
}

TEST_F(SettingsDialogs, EditOffersToCreateAMissingRecipientsFile) {
  const fs::path file = dir_ / "recipients.txt";
  CSendToDlg dlg(u"[" + CString(file.string()) + u"]");
  GetHeadlessUiServices().QueueAnswer(IDNO);
  dlg.OnEdit();
  EXPECT_FALSE(fs::exists(file));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], u"Could not find this file:\r\n" + CString(file.string()) + u"\r\n\r\nWould you like to create it?");
  // Yes creates it empty (opening the editor needs a desktop; here no opener is found).
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  GetHeadlessUiServices().QueueAnswer(IDYES);
  dlg.OnEdit();
  EXPECT_TRUE(fs::exists(file));
  ::setenv("PATH", saved_path.c_str(), 1);
  EXPECT_EQ(fs::file_size(file), 0u);
}

// Without a path, Yes makes the editor's file in the product's own temporary folder and names it
// in the dialog; one left empty and not chosen is removed when the dialog goes.
TEST_F(SettingsDialogs, EditWithoutAPathMakesTheFileInTheProductFolder) {
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  const auto edit = [](CSendToDlg& dlg) {
    GetHeadlessUiServices().QueueAnswer(IDYES);
    dlg.OnEdit();
    return fs::path(dlg.m_strFile.ToUtf8());
  };
  const struct {
    const char* what;
    const char* written;
    bool chosen;
    bool stays;
  } cases[] = {
      {"left empty", "", false, false},
      {"addresses written", "a@y.test\n", false, true},
      {"chosen with OK while empty", "", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file;
    {
      CSendToDlg dlg(u"[]");
      ASSERT_EQ(dlg.m_nMode, CSendToDlg::kFile);
      file = edit(dlg);
      EXPECT_EQ(file.parent_path(), dir_ / "data" / "Pelmaris" / "Temp");
      EXPECT_EQ(file.filename().string().rfind("recipients-", 0), 0u) << file;
      ASSERT_TRUE(fs::exists(file));
      EXPECT_EQ(Messages().back(), u"The path is empty.\r\n\r\nWould you like to open the text editor?");
      std::ofstream(file, std::ios::app) << c.written;
      if (c.chosen) {
        ASSERT_TRUE(dlg.OnOK());
        EXPECT_EQ(dlg.m_strRecipients, u"[" + CString(file.string()) + u"]");
      }
    }
    EXPECT_EQ(fs::exists(file), c.stays);
  }
  // A second Yes in one dialog replaces the first file, which goes while it is empty.
  CSendToDlg dlg(u"[]");
  const fs::path first = edit(dlg);
  dlg.m_strFile.Empty();
  const fs::path second = edit(dlg);
  EXPECT_NE(first, second);
  EXPECT_FALSE(fs::exists(first));
  ::setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(SettingsDialogs, EmailDialogRunsItsRecipientsAndServerDialogs) {
  CSendEmailDlg dlg(false);
  dlg.m_settings.to = u"a@x";
  dlg.m_settings.server = u"mail.example";
  dlg.m_settings.username = u"u";
  dlg.m_settings.password = u"p";
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.IsControlEnabled(CSendEmailDlg::IDC_SUBJECT));
  EXPECT_FALSE(dlg.IsControlVisible(CSendEmailDlg::IDC_BLOGGER_WEBSITE));

  auto& runner = GetHeadlessModalRunner();
  runner.QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& to = static_cast<CSendToDlg&>(logic);
    EXPECT_EQ(to.m_strList, CString(u"a@x"));
    to.m_strList = u"b@x;c@x\r\nb@x";
    to.m_nSendMethod = 2;
  });
  dlg.OnRecipientsMore();
  EXPECT_EQ(dlg.m_settings.to, CString(u"b@x, c@x"));
  EXPECT_EQ(dlg.m_settings.sendMethod, 2);

  runner.QueueAnswer(IDCANCEL, [](CDialogLogic& logic) { static_cast<CSendToDlg&>(logic).m_strList = u"z@x"; });
  dlg.OnRecipientsMore();
  EXPECT_EQ(dlg.m_settings.to, CString(u"b@x, c@x"));

  runner.QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& via = static_cast<CSendViaDlg&>(logic);
    EXPECT_EQ(via.m_strServer + via.m_strUsername + via.m_strPassword, CString(u"mail.exampleup"));
    via.m_strPort = u"2525";
    via.m_bNoAuthentication = true;
    via.OnNoAuthentication();
  });
  dlg.OnServerMore();
  EXPECT_EQ(dlg.m_settings.port, CString(u"2525"));
  EXPECT_TRUE(dlg.m_settings.noAuthentication);
  EXPECT_TRUE(dlg.m_settings.username.IsEmpty() && dlg.m_settings.password.IsEmpty());

  // Blank recipients are refused and stay trimmed in the field.
  dlg.m_settings.to = u"   ";
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_TRUE(dlg.m_settings.to.IsEmpty());
  EXPECT_EQ(Messages().back(), CString(u"Please enter a recipient's email address."));
}

TEST_F(SettingsDialogs, BlogModeLocksTheSubjectAndTheRecipientsDialog) {
  CSendEmailDlg dlg(true);
  dlg.OnInitDialog();
  for (const int id : {CVariableMenuDlg::IDC_VARIABLE_BUTTON, CSendEmailDlg::IDC_SUBJECT, CSendEmailDlg::IDC_SUBJECT_LABEL,
                       CSendEmailDlg::IDC_RECIPIENTS_MORE}) {
    EXPECT_FALSE(dlg.IsControlEnabled(id)) << id;
  }
  EXPECT_TRUE(dlg.IsControlEnabled(CSendEmailDlg::IDC_RECIPIENTS));
  EXPECT_TRUE(dlg.IsControlVisible(CSendEmailDlg::IDC_BLOGGER_WEBSITE));
}

TEST_F(SettingsDialogs, WaitDialogEndsWithTheChildAndGivesItsExitCode) {
  CDashboardServices services;
  services.interactiveWaitRunner = WaitInDialog;
  pelmaris::core::ProcessOptions options;
  options.argv = {u"/bin/sh", u"-c", u"sleep 0.3; exit 6"};
  EXPECT_EQ(RunCommandWithWait(services, u"Uploading dashboard...", options, false), 6);
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), std::vector<UINT>{CWaitDlg::IDD});

  pelmaris::core::Process child;
  options.argv = {u"/bin/sleep", u"0.5"};
  ASSERT_TRUE(child.Start(options));
  CWaitDlg dlg(&child);
  dlg.m_bCancelAllowed = false;
  EXPECT_EQ(RunModal(dlg), IDOK);
  EXPECT_FALSE(dlg.IsControlVisible(IDCANCEL));
  EXPECT_FALSE(dlg.OnCancel());
  EXPECT_GE(dlg.m_nProgressPos, 6);  // about five ticks of 2 each
  EXPECT_EQ(dlg.m_nProgressPos % 2, 0);
}

// Enter ends the wait before the child: the child ends there too, so that nothing it does
// outlasts what the caller goes on to do.
TEST_F(SettingsDialogs, AWaitEndedByEnterEndsTheChild) {
  CDashboardServices services;
  services.interactiveWaitRunner = WaitInDialog;
  const fs::path pid_file = dir_ / "child.pid";
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic&) {
    for (int tries = 0; tries < 1000 && !fs::exists(pid_file); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  pelmaris::core::ProcessOptions options;
  options.argv = {u"/bin/sh", u"-c", u"echo $$ > \"$0\"; exec sleep 600", CString(pid_file.string())};
  EXPECT_EQ(RunCommandWithWait(services, u"Uploading dashboard...", options, false), kStillActive);
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// Work on a worker thread: a quick one shows no dialog, a long one the wait dialog until it
// ends, which nothing else ends; the work's exception comes out to the caller.
TEST_F(SettingsDialogs, WorkRunsOffTheCallersThreadBehindTheWaitDialog) {
  std::thread::id worker;
  WorkInDialog(u"Copying dashboard...", [&] { worker = std::this_thread::get_id(); });
  EXPECT_NE(worker, std::thread::id());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_TRUE(GetHeadlessModalRunner().GetShownDialogs().empty());

  std::atomic<bool> ended = false;
  CString caption;
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) { caption = logic.m_strCaption; });  // refused
  WorkInDialog(u"Waiting for another run...", [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ended = true;
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(caption, CString(u"Waiting for another run..."));
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), std::vector<UINT>{CWaitDlg::IDD});

  bool done = false;
  CWaitDlg dlg([&done] { return done; });
  dlg.OnInitDialog();
  EXPECT_FALSE(dlg.OnOK());
  dlg.OnTimer(CWaitDlg::kTimerId);
  EXPECT_FALSE(dlg.HasEnded());
  done = true;
  dlg.OnTimer(CWaitDlg::kTimerId);
  EXPECT_EQ(dlg.GetResult(), IDOK);

  EXPECT_THROW(WorkInDialog(u"Copying dashboard...", [] { throw std::runtime_error("disk full"); }), std::runtime_error);
}

class PublishCommandsTest : public SettingsDialogs {
 protected:
  void SetUp() override {
    SettingsDialogs::SetUp();
    services_.interactiveWaitRunner = WaitInDialog;
    services_.interactiveWorkRunner = WorkInDialog;
    doc_.SetServices(services_);
    ASSERT_TRUE(doc_.OnNewDocument());
    doc_.SetTitle(u"Sales.dashboard");
  }
  void Render() {
    VariableMap variables;
    doc_.BuildVariableMap(variables);
    doc_.RenderAll(variables, CString((dir_ / "render.log").string()));
  }
  CDashboardServices services_;
  CDashboardDoc doc_;
};

TEST_F(PublishCommandsTest, NothingRunsWithoutARenderedPage) {
  const fs::path page = fs::path((doc_.m_strTempFolder + u"/result.htm").ToUtf8());
  std::ofstream(page, std::ios::trunc).close();  // an empty page counts as none
  for (const UINT id : {ID_SEND_VIA_EMAIL, ID_PUBLISH_TO_BLOGGER, ID_COPY_TO_FOLDER, ID_UPLOAD_VIA_FTP}) {
    GetHeadlessUiServices().ClearMessages();
    EXPECT_TRUE(RunPublishCommand(doc_, id));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], CString(u"This report is empty."));
  }
  EXPECT_TRUE(GetHeadlessModalRunner().GetShownDialogs().empty());
  EXPECT_FALSE(RunPublishCommand(doc_, 32787));
}

TEST_F(PublishCommandsTest, CopyToFolderSavesTheSettingsAndCopiesThePage) {
  Render();
  fs::create_directories(dir_ / "out");
  const CString dest = CString((dir_ / "out").string()) + u"/[pelmarisvariable:projectname].htm";
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL, [&](CDialogLogic& logic) { static_cast<CCopyToFolderDlg&>(logic).m_settings.destFile = dest; });
  OnCopyToFolder(doc_);
  EXPECT_TRUE(LoadCopySettings().destFile.IsEmpty());

  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) { static_cast<CCopyToFolderDlg&>(logic).m_settings.destFile = dest; });
  GetHeadlessUiServices().QueueAnswer(IDNO);  // no schedule
  OnCopyToFolder(doc_);
  EXPECT_TRUE(fs::exists(dir_ / "out" / "Sales.htm"));
  EXPECT_EQ(LoadCopySettings().destFile, dest);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back().Left(8), CString(u"Success!"));
}

// A variable that failed in the render, or fails now, refuses the publishing after the dialog,
// as a failed report does; once it works again the page goes out.
TEST_F(PublishCommandsTest, AFailedVariableRefusesThePublishing) {
  pelmaris::core::SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
  if (!fs::exists(pelmaris::core::GetScriptHostPath().ToUtf8())) PELMARIS_MISSING_PEER("the script host cscript");
  auto bad = std::make_unique<CVariable>();
  bad->m_strName = u"bad";
  bad->m_strCode = u"value = 1/0";
  CVariable& variable = *doc_.m_arrVariables[doc_.m_arrVariables.Add(std::move(bad))];
  doc_.m_dashboard.SetValue(IDS_TEMPLATE, u"<p>[pelmarisvariable:bad]</p>");
  fs::create_directories(dir_ / "out");
  const CString dest = CString((dir_ / "out").string()) + u"/page.htm";
  const auto publish = [&] {
    GetHeadlessUiServices().ClearMessages();
    GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) { static_cast<CCopyToFolderDlg&>(logic).m_settings.destFile = dest; });
    GetHeadlessUiServices().QueueAnswer(IDNO);  // no schedule
    OnCopyToFolder(doc_);
  };
  const struct {
    const char16_t* code_at_render;
    const char16_t* code_at_publishing;
    bool published;
  } cases[] = {
      {u"value = 1/0", u"value = 1/0", false},
      {u"value = 1/0", u"value = 7", false},  // the page holds an empty value
      {u"value = 7", u"value = 1/0", false},  // the texts of the publishing would
      {u"value = 7", u"value = 7", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.code_at_render).ToUtf8() + " / " + CString(c.code_at_publishing).ToUtf8());
    fs::remove(dir_ / "out" / "page.htm");
    variable.m_strCode = c.code_at_render;
    Render();
    variable.m_strCode = c.code_at_publishing;
    publish();
    EXPECT_EQ(fs::exists(dir_ / "out" / "page.htm"), c.published);
    ASSERT_FALSE(Messages().empty());
    const CString shown = Messages().back();
    if (c.published) {
      EXPECT_EQ(shown.Left(8), CString(u"Success!"));
      continue;
    }
    EXPECT_EQ(shown.Find(u"The dashboard was not published: Variable \"bad\", line 1, column 1: "), 0) << shown.ToUtf8();
  }
  pelmaris::core::SetScriptHostPath(u"");
}

TEST_F(PublishCommandsTest, PublicServiceAsksForTheAccountAndKeepsTheProfileReplyToEmpty) {
  Render();
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dlg = static_cast<CSendEmailDlg&>(logic);
    EXPECT_EQ(dlg.m_strCaption, CString(u"Send via Email"));
    EXPECT_EQ(dlg.m_settings.subject, CString(u"[pelmarisvariable:projectname] - Pelmaris Dashboard"));
    dlg.m_settings.to = u"a@x";
  });
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);  // the account dialog
  OnSendViaEmail(doc_);
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), (std::vector<UINT>{415, 420}));
  EXPECT_EQ(pelmaris::core::GetProfileString(u"SMTP", u"to"), CString(u"a@x"));
  EXPECT_TRUE(pelmaris::core::GetProfileString(u"SMTP", u"replyto").IsEmpty());
  EXPECT_TRUE(pelmaris::core::GetProfileString(u"SMTP", u"username").IsEmpty());
}

}  // namespace
