// The task program's dialogs without a window: the action and trigger dialogs, the editor's
// commands and enabling, the New Action wizard's paths, and the task request import.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dashboard/shell/SendToDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/folders.h"
#include "platform/core/ui_services.h"
#include "platform/core/clock.h"
#include "platform/core/tests/working_folder.h"
#include "task/CCopyReportAction.h"
#include "task/CCopyReportDlg.h"
#include "task/CRebuildCubeDlg.h"
#include "task/CScheduledTasksDlg.h"
#include "task/CronDaemonWatch.h"
#include "task/CEveryweekDlg.h"
#include "task/CExcelWorkbooksDlg.h"
#include "task/CExecuteCommandDlg.h"
#include "task/CFtpDlg.h"
#include "task/CNewActionSheet.h"
#include "task/CPublishFTPAction.h"
#include "task/CSendByEmailAction.h"
#include "task/CSendByEmailDlg.h"
#include "task/CTaskListDlg.h"
#include "task/CTaskSchedulerDlg.h"
#include "task/CTaskServices.h"
#include "task/CtaskApp.h"
#include "task/FileChoice.h"
#include "platform/core/tests/message_texts.h"
#include "task/tests/slurp.h"
#include "task/tests/typed_actions.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;
using pelmaris::core::GetHeadlessUiServices;

class TaskDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/pmtaskdlg.XXXXXX";
    folder_ = ::mkdtemp(templ);
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    GetHeadlessUiServices().ClearMessages();
    GetHeadlessModalRunner().Clear();
  }
  void TearDown() override {
    std::system(("rm -rf " + folder_).c_str());
  }
  std::vector<CString> Messages() {
    return pelmaris::testing::MessageTexts(GetHeadlessUiServices());
  }
  CString TasksFile(const char* name) { return GetTasksFolder() + u"/" + CString(name) + u".task"; }
  void WriteTask(const char* name, const std::vector<CString>& commands) {
    pelmaris::core::CreateDirectoryRecursive(GetTasksFolder());
    CTaskActions actions;
    for (const CString& command : commands) {
      auto action = CTaskActions::NewAction(TASK_ACTION_COMMAND);
      action->target = command;
      actions.Add(std::move(action));
    }
    SaveTaskFile(TasksFile(name), actions);
  }
  std::vector<CString> Targets(const CTaskActions& actions) {
    std::vector<CString> targets;
    for (const auto& action : actions) targets.push_back(action->target);
    return targets;
  }

  std::string folder_;
  CTaskServices services_;  // the unattended runner's: nothing provided
};

TEST_F(TaskDialogsTest, WorkbookListSplitsAddsOnTopAndRemovesTheSelection) {
  CExcelWorkbooksDlg dlg(services_);
  dlg.m_strWorkbooks = u" a | b |";
  dlg.OnInitDialog();
  ASSERT_EQ(dlg.m_rows.GetSize(), 2);
  EXPECT_FALSE(dlg.IsControlEnabled(CExcelWorkbooksDlg::IDC_REMOVE));
  dlg.OnOK();
  EXPECT_EQ(dlg.m_strWorkbooks, u"a|b");

  std::vector<FileChoice> asked;
  services_.chooseFiles = [&asked](const FileChoice& choice) {
    asked.push_back(choice);
    return std::vector<CString>{u"/books/x.xlsx", u"/books/y.xls"};
  };
  dlg.OnAdd();
  dlg.OnAdd();  // the same paths may be listed twice
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].multiple);
  EXPECT_EQ(asked[0].initial, u"");
  EXPECT_EQ(asked[1].initial, u"/books/");  // the folder of the first file, remembered
  dlg.m_selected = {1, 4};
  dlg.UpdateControls();
  EXPECT_TRUE(dlg.IsControlEnabled(CExcelWorkbooksDlg::IDC_REMOVE));
  dlg.OnRemove();
  dlg.OnOK();
  EXPECT_EQ(dlg.m_strWorkbooks, u"/books/x.xlsx|/books/x.xlsx|/books/y.xls|b");
}

TEST_F(TaskDialogsTest, DialogDefaultsAndModes) {
  CEveryweekDlg week(0x41);
  EXPECT_EQ(week.m_bDays, (std::array<bool, 7>{true, false, false, false, false, false, true}));
  week.m_bDays = {false, true, false, false, false, true, false};
  week.OnOK();
  EXPECT_EQ(week.m_days, 0x22);

  EXPECT_EQ(CFtpDlg(services_).m_strDestFile, u"/");
  CSendByEmailDlg mail(services_, false);
  mail.OnInitDialog();
  EXPECT_EQ(mail.m_settings.port, u"25");
  EXPECT_EQ(mail.m_strCaption, u"Send Dashboard By Email");
  EXPECT_TRUE(mail.IsRecipientsReadOnly());
  EXPECT_TRUE(mail.IsControlEnabled(CSendByEmailDlg::IDC_RECIPIENTS));
  CSendByEmailDlg blog(services_, true);
  blog.OnInitDialog();
  EXPECT_EQ(blog.m_strCaption, u"Publish Dashboard To Blogger");
  EXPECT_FALSE(blog.IsRecipientsReadOnly());
  EXPECT_FALSE(blog.IsControlEnabled(CSendByEmailDlg::IDC_RECIPIENTS));
}

TEST_F(TaskDialogsTest, MailSettingsGoThroughTheDashboardsDialogs) {
  CSendByEmailDlg mail(services_, false);
  mail.m_settings.to = u"a@x, b@x";
  mail.m_settings.server = u"smtp.old";
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dlg = static_cast<CSendToDlg&>(logic);
    EXPECT_EQ(dlg.GetDialogId(), 143u);
    EXPECT_EQ(dlg.m_strList, u"a@x\r\nb@x");
    dlg.m_strList = u"c@x";
    dlg.m_nSendMethod = 2;
  });
  mail.OnRecipients();
  EXPECT_EQ(mail.m_settings.to, u"c@x");
  EXPECT_EQ(mail.m_settings.sendMethod, 2);
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dlg = static_cast<CSendViaDlg&>(logic);
    EXPECT_EQ(dlg.m_strServer, u"smtp.old");
    EXPECT_EQ(dlg.m_strPort, u"25");
    dlg.m_strServer = u"smtp.new";
    dlg.m_bSecureSMTP = true;
    dlg.m_strFrom = u"me@x";
  });
  mail.OnServerSettings();
  EXPECT_EQ(mail.m_settings.server, u"smtp.new");
  EXPECT_TRUE(mail.m_settings.ssl);
  EXPECT_EQ(mail.m_settings.from, u"me@x");
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);
  mail.OnServerSettings();
  EXPECT_EQ(mail.m_settings.server, u"smtp.new");
}

// Every field of a mail action reaches the mail dialog and comes back from it.
TEST_F(TaskDialogsTest, MailEditorCarriesEveryFieldInAndOut) {
  auto describe = [](const CString& target, const MailSettings& s) {
    return target.ToUtf8() + "|" + s.subject.ToUtf8() + "|" + s.to.ToUtf8() + "|" + std::to_string(s.sendMethod) + "|" +
           s.server.ToUtf8() + "|" + s.port.ToUtf8() + "|" + std::to_string(s.ssl) + "|" +
           std::to_string(s.noAuthentication) + "|" + s.from.ToUtf8() + "|" + s.replyTo.ToUtf8() + "|" +
           s.username.ToUtf8() + "|" + s.password.ToUtf8();
  };
  CTaskSchedulerDlg editor(services_);
  auto mail = std::make_unique<CSendByEmailAction>();
  mail->target = u"/d/a.dashboard";
  mail->subject = u"S1";
  mail->to = u"t1@x";
  mail->sendMethod = 1;
  mail->server = u"smtp1";
  mail->port = u"587";
  mail->ssl = 1;
  mail->noAuthentication = 0;
  mail->from = u"f1";
  mail->replyTo = u"r1@x";
  mail->username = u"u1";
  mail->password = u"p1";
  editor.m_actions.Add(std::move(mail));
  editor.m_nSelAction = 0;
  std::string shown;
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
    auto& dlg = static_cast<CSendByEmailDlg&>(logic);
    shown = describe(dlg.m_strDashboard, dlg.m_settings);
    dlg.m_strDashboard = u"/d/b.dashboard";
    dlg.m_settings = {u"S2", u"t2@x", 2, u"smtp2", u"25", false, true, u"f2", u"r2@x", u"u2", u"p2"};
  });
  editor.OnModifyAction();
  EXPECT_EQ(shown, "/d/a.dashboard|S1|t1@x|1|smtp1|587|1|0|f1|r1@x|u1|p1");
  const auto& edited = dynamic_cast<const CSendByEmailAction&>(*editor.m_actions[0]);
  EXPECT_EQ(describe(edited.target, edited.GetMailSettings()), "/d/b.dashboard|S2|t2@x|2|smtp2|25|0|1|f2|r2@x|u2|p2");
  EXPECT_EQ(edited.ssl, 0);
  EXPECT_EQ(edited.noAuthentication, 1);
}

TEST_F(TaskDialogsTest, EditorAddsMovesAndEnablesByTheSelection) {
  CTaskSchedulerDlg editor(services_);
  editor.OnInitDialog();
  EXPECT_FALSE(editor.IsControlEnabled(CTaskSchedulerDlg::IDC_DELETE_ACTION));
  for (const char16_t* command : {u"one", u"two", u"three"}) {
    GetHeadlessModalRunner().QueueAnswer(IDOK, [command](CDialogLogic& logic) {
      static_cast<CExecuteCommandDlg&>(logic).m_strCommand = command;
    });
    editor.OnAddAction(CTaskSchedulerDlg::ID_ACTION_COMMAND);
  }
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);
  editor.OnAddAction(CTaskSchedulerDlg::ID_ACTION_REBUILD);  // cancelled: nothing added
  ASSERT_EQ(Targets(editor.m_actions), (std::vector<CString>{u"one", u"two", u"three"}));

  struct Case {
    int selected;
    bool up;
    bool down;
  };
  for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}, Case{-1, false, false}}) {
    editor.m_nSelAction = c.selected;
    editor.UpdateControls();
    EXPECT_EQ(editor.IsControlEnabled(CTaskSchedulerDlg::IDC_MOVE_UP), c.up) << c.selected;
    EXPECT_EQ(editor.IsControlEnabled(CTaskSchedulerDlg::IDC_MOVE_DOWN), c.down) << c.selected;
    EXPECT_EQ(editor.IsControlEnabled(CTaskSchedulerDlg::IDC_MODIFY_ACTION), c.selected >= 0);
  }
  editor.m_nSelAction = 2;
  editor.OnMoveUp();
  EXPECT_EQ(editor.m_nSelAction, 1);
  editor.OnMoveUp();
  EXPECT_EQ(Targets(editor.m_actions), (std::vector<CString>{u"three", u"one", u"two"}));
  editor.OnMoveDown();
  EXPECT_EQ(Targets(editor.m_actions), (std::vector<CString>{u"one", u"three", u"two"}));
  editor.OnDeleteAction();
  EXPECT_EQ(Targets(editor.m_actions), (std::vector<CString>{u"one", u"two"}));
  EXPECT_EQ(editor.m_nSelAction, -1);

  // A single action moves nowhere.
  editor.OnDeleteAction();
  editor.m_nSelAction = 0;
  editor.OnDeleteAction();
  editor.m_nSelAction = 0;
  editor.UpdateControls();
  EXPECT_FALSE(editor.IsControlEnabled(CTaskSchedulerDlg::IDC_MOVE_UP));
  EXPECT_FALSE(editor.IsControlEnabled(CTaskSchedulerDlg::IDC_MOVE_DOWN));
}

TEST_F(TaskDialogsTest, EditorTriggersOnlyChangeWhenTouched) {
  CTaskSchedulerDlg editor(services_);
  auto other = std::make_unique<CTaskTrigger>(0);
  other->m_trigger.TriggerType = 4;
  editor.m_triggers.push_back(std::move(other));
  editor.m_nSelTrigger = 0;
  editor.UpdateControls();
  EXPECT_TRUE(editor.IsControlEnabled(CTaskSchedulerDlg::IDC_DELETE_TRIGGER));
  EXPECT_FALSE(editor.IsControlEnabled(CTaskSchedulerDlg::IDC_MODIFY_TRIGGER));
  editor.OnModifyTrigger();
  EXPECT_FALSE(editor.m_triggersChanged);
  EXPECT_TRUE(GetHeadlessModalRunner().GetShownDialogs().empty());

  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& week = static_cast<CEveryweekDlg&>(logic);
    week.m_time.wHour = 18;
    week.m_time.wMinute = 30;
    week.m_bDays[1] = week.m_bDays[5] = true;
  });
  editor.OnAddTrigger(CTaskSchedulerDlg::ID_TRIGGER_WEEKLY);
  ASSERT_EQ(editor.m_triggers.size(), 2u);
  EXPECT_TRUE(editor.m_triggersChanged);
  EXPECT_EQ(editor.m_triggers[1]->GetDescription(), u"at 6:30:00 PM every Monday, Friday");
  editor.m_nSelTrigger = 1;
  editor.UpdateControls();
  EXPECT_TRUE(editor.IsControlEnabled(CTaskSchedulerDlg::IDC_MODIFY_TRIGGER));
}

TEST_F(TaskDialogsTest, EditorNeverWritesOverAnUnreadableTaskFile) {
  pelmaris::core::CreateDirectoryRecursive(GetTasksFolder());
  const std::string path = TasksFile("Broken").ToUtf8();
  std::ofstream(path, std::ios::binary) << std::string("\x9A\x34\x8B\x3F\x0B\0\0\0", 8);
  CTaskSchedulerDlg editor(services_, u"Broken");
  GetHeadlessModalRunner().QueueAnswer(IDOK);
  EXPECT_EQ(RunModal(editor), IDCANCEL);
  EXPECT_NE(Messages().at(0).Find(u"Sorry, this task file is not supported"), -1);
  EXPECT_EQ(Slurp(path), std::string("\x9A\x34\x8B\x3F\x0B\0\0\0", 8));
}

TEST_F(TaskDialogsTest, ColumnWidthsComeBack) {
  CTaskSchedulerDlg first(services_);
  first.OnInitDialog();
  EXPECT_EQ(first.m_columnWidths, (std::array<int, 4>{100, 200, 100, 200}));
  first.m_columnWidths = {120, 260, 90, 300};
  first.SaveColumnWidths();
  CTaskSchedulerDlg second(services_);
  second.OnInitDialog();
  EXPECT_EQ(second.m_columnWidths, (std::array<int, 4>{120, 260, 90, 300}));
}

TEST_F(TaskDialogsTest, WizardPagesAndMessages) {
  CNewActionSheet sheet{pelmaris::scheduler::Scheduler(CString(folder_ + "/Scheduler"))};
  sheet.OnInitDialog();
  EXPECT_FALSE(sheet.IsControlEnabled(CTaskPage::IDC_EXISTING));  // no task of the program yet
  EXPECT_FALSE(sheet.IsControlEnabled(CTaskPage::IDC_TASKS));
  EXPECT_TRUE(sheet.IsControlEnabled(CTaskPage::IDC_NAME));

  for (const CString& bad : {CString(u""), CString(u"a/b"), CString(u".."), CString(u"."), CString(u"x\ny")}) {
    sheet.m_taskPage.m_strNewName = bad;
    EXPECT_EQ(sheet.OnWizardNext(CTaskPage::IDD), 0u);
  }
  EXPECT_EQ(Messages().back(), u"Please enter a valid name for this new task.\r\n\r\nA task name cannot hold a line break, "
                               u"a tab or another control character.");
  sheet.m_taskPage.m_strNewName = u"Nightly";
  EXPECT_EQ(sheet.OnWizardNext(CTaskPage::IDD), static_cast<UINT>(CWhenPage::IDD));

  sheet.m_whenPage.m_bDays[1] = true;
  sheet.m_whenPage.m_dayMask = 1u << 4;
  EXPECT_EQ(sheet.OnWizardNext(CWhenPage::IDD), 0u);
  EXPECT_EQ(Messages().back(), u"You should select \"Days of Week\" OR \"Days of Month\", not both.");
  sheet.m_whenPage.m_dayMask = 0;
  EXPECT_EQ(sheet.OnWizardNext(CWhenPage::IDD), static_cast<UINT>(CFinishPage::IDD));
  sheet.m_whenPage.SetAllWeekDays(false);
  EXPECT_EQ(sheet.OnWizardNext(CWhenPage::IDD), 0u);
  EXPECT_EQ(Messages().back(), u"You should select at least one \"Day of Week\" or one \"Day of Month\".");
  sheet.m_whenPage.SetAllWeekDays(true);
  EXPECT_EQ(sheet.m_whenPage.m_dayMask, 0u);  // "Check All" leaves the days of the month

  EXPECT_EQ(sheet.OnWizardBack(CFinishPage::IDD), static_cast<UINT>(CWhenPage::IDD));
  sheet.m_taskPage.m_nChoice = 1;
  EXPECT_EQ(sheet.OnWizardNext(CTaskPage::IDD), static_cast<UINT>(CFinishPage::IDD));
  EXPECT_EQ(sheet.OnWizardBack(CFinishPage::IDD), static_cast<UINT>(CTaskPage::IDD));
  sheet.OnSetActive(CFinishPage::IDD, u"Finish");
  EXPECT_EQ(sheet.m_finishPage.m_strText, u"Click \"Finish\" to create the action.");
  EXPECT_TRUE(sheet.IsCancelDisabled());
}

TEST_F(TaskDialogsTest, WizardScheduleBecomesOneTrigger) {
  struct Case {
    std::array<bool, 7> days;
    std::uint32_t month;
    int type;
    std::uint32_t bits;
  };
  const std::array<bool, 7> work_week{false, true, true, true, true, true, false};
  for (const Case& c : {Case{work_week, 0, 2, 0x3E}, Case{{true, true, true, true, true, true, true}, 0, 1, 0},
                        Case{{}, 0x4001, 3, 0x4001}}) {
    CWhenPage page;
    page.m_bDays = c.days;
    page.m_dayMask = c.month;
    page.m_time.wHour = 6;
    page.m_time.wMinute = 15;
    const auto trigger = page.MakeTrigger();
    EXPECT_EQ(trigger->m_trigger.TriggerType, c.type);
    if (c.type == 2) {
      EXPECT_EQ(trigger->m_trigger.Type.Weekly.rgfDaysOfTheWeek, c.bits);
    }
    if (c.type == 3) {
      EXPECT_EQ(trigger->m_trigger.Type.MonthlyDate.rgfDays, c.bits);
    }
    EXPECT_EQ(trigger->m_trigger.wStartHour, 6);
    EXPECT_EQ(trigger->m_trigger.wStartMinute, 15);
  }
}

TEST_F(TaskDialogsTest, RequestActionsGoInFrontOnceAndThePublishingActionLast) {
  CTaskSchedulerDlg holder(services_);
  auto existing = CTaskActions::NewAction(TASK_ACTION_BUILD);
  existing->target = u"/p/X.cubproj";
  holder.m_actions.Add(std::move(existing));
  for (const char16_t* project : {u"/p/A.cubproj", u"/p/B.cubproj", u"/p/a.CUBPROJ", u"/P/x.cubproj"}) {
    holder.AddBuildAction(project);
  }
  holder.AddActionFromTaskMap(u"/d/sales.dashboard", {{u"typetask", u"FTP"}});
  EXPECT_EQ(Targets(holder.m_actions), (std::vector<CString>{u"/p/B.cubproj", u"/p/A.cubproj", u"/p/X.cubproj"}));

  holder.AddActionFromTaskMap(u"/d/sales.dashboard", {{u"typetask", u"sendemail"},
                                                      {u"sendMethod", u"  -2x"},
                                                      {u"to", u"old@x"},
                                                      {u"to", u"a@x"},
                                                      {u"ssl", u"1"},
                                                      {u"noAuthentication", u"yes"}});
  holder.AddActionFromTaskMap(u"/d/sales.dashboard", {{u"typetask", u"blogger"}});
  holder.AddActionFromTaskMap(u"/d/sales.dashboard", {{u"typetask", u"ftp"}, {u"destFile", u"/www/a.htm"},
                                                      {u"uploadDependencies", u"1"}, {u"ssl", u"0"}});
  holder.AddActionFromTaskMap(u"/d/sales.dashboard", {{u"typetask", u"copy"}, {u"destFile", u"/out/a.htm"},
                                                      {u"copyDependenciesToo", u"1"}});
  ASSERT_EQ(holder.m_actions.GetSize(), 7);
  const auto& mail = dynamic_cast<const CSendByEmailAction&>(*holder.m_actions[3]);
  EXPECT_EQ(mail.target, u"/d/sales.dashboard");
  EXPECT_EQ(mail.blogger, 0);
  EXPECT_EQ(mail.sendMethod, -2);
  EXPECT_EQ(mail.to, u"a@x");
  EXPECT_EQ(mail.ssl, 1);
  EXPECT_EQ(mail.noAuthentication, 0);
  EXPECT_EQ(dynamic_cast<const CSendByEmailAction&>(*holder.m_actions[4]).blogger, 1);
  const auto& ftp = dynamic_cast<const CPublishFTPAction&>(*holder.m_actions[5]);
  EXPECT_EQ(ftp.destFile, u"/www/a.htm");
  EXPECT_EQ(ftp.uploadDependencies, 1);
  const auto& copy = dynamic_cast<const CCopyReportAction&>(*holder.m_actions[6]);
  EXPECT_EQ(copy.destFile, u"/out/a.htm");
  EXPECT_EQ(copy.copyDependenciesToo, 1);
}

class TaskImportTest : public TaskDialogsTest {
 protected:
  // A request as the dashboard program writes it.
  CString WriteRequest(const std::vector<CString>& projects, const TaskMap& pairs, std::size_t cut = 0) {
    const CString path = CString(folder_) + u"/req.createtask";
    {
      CFile file(path, CFile::modeCreate | CFile::modeReadWrite);
      CArchive ar(&file, CArchive::store, 4096);
      ar << CString(u"/d/sales.dashboard") << static_cast<std::int32_t>(projects.size());
      for (const CString& project : projects) ar << project;
      ar << static_cast<std::int32_t>(pairs.size());
      for (const auto& [key, value] : pairs) ar << key << value;
      ar.Close();
    }
    if (cut > 0) ::truncate(path.ToUtf8().c_str(), static_cast<off_t>(cut));
    return path;
  }
  bool Exists(const CString& path) { return ::access(path.ToUtf8().c_str(), F_OK) == 0; }
};

TEST_F(TaskImportTest, AddingToAnExistingTaskKeepsItsActionsAndDeletesTheRequest) {
  WriteTask("Nightly", {u"X"});
  const CString request = WriteRequest({u"/p/A.cubproj", u"/p/B.cubproj"}, {{u"typetask", u"copy"}, {u"destFile", u"/o.htm"}});
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& sheet = static_cast<CNewActionSheet&>(logic);
    sheet.m_taskPage.m_nChoice = 1;
    sheet.m_taskPage.m_strSelectedTask = u"Nightly";
  });
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);  // closes the task list
  CtaskApp app(services_);
  app.m_scheduler = pelmaris::scheduler::Scheduler(CString(folder_ + "/Scheduler"));
  app.ImportCreateTaskFile(request);
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(),
            (std::vector<UINT>{CTaskPage::IDD, CTaskListDlg::IDD}));
  EXPECT_FALSE(Exists(request));
  CTaskActions actions;
  LoadTaskFile(TasksFile("Nightly"), actions);
  EXPECT_EQ(Targets(actions), (std::vector<CString>{u"/p/B.cubproj", u"/p/A.cubproj", u"X", u"/d/sales.dashboard"}));
  struct stat st {};
  ASSERT_EQ(::stat(TasksFile("Nightly").ToUtf8().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TaskImportTest, BadRequestsAndBadTaskFilesChangeNothing) {
  // A cut-short request: its error, no wizard, and the file goes, as it may hold a password
  // that nothing will read.
  const CString cut = WriteRequest({u"/p/A.cubproj"}, {{u"typetask", u"copy"}}, 30);
  CtaskApp app(services_);
  app.m_scheduler = pelmaris::scheduler::Scheduler(CString(folder_ + "/Scheduler"));
  app.ImportCreateTaskFile(cut);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(GetHeadlessModalRunner().GetShownDialogs().empty());
  EXPECT_FALSE(Exists(cut));

  // The chosen task's file is damaged: its message, and the file stays byte for byte.
  pelmaris::core::CreateDirectoryRecursive(GetTasksFolder());
  const std::string damaged = TasksFile("Old").ToUtf8();
  std::ofstream(damaged, std::ios::binary) << std::string("\x01\x02\x03\x04\x0A\0\0\0", 8);
  const CString request = WriteRequest({u"/p/A.cubproj"}, {{u"typetask", u"copy"}});
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& sheet = static_cast<CNewActionSheet&>(logic);
    sheet.m_taskPage.m_nChoice = 1;
    sheet.m_taskPage.m_strSelectedTask = u"Old";
  });
  app.ImportCreateTaskFile(request);
  EXPECT_NE(Messages().back().Find(u"This file is not a valid Pelmaris task file."), -1);
  EXPECT_EQ(Slurp(damaged), std::string("\x01\x02\x03\x04\x0A\0\0\0", 8));

  // Cancel in the wizard: nothing created, no task list. The request, read whole, is gone while
  // the wizard waits for the user.
  GetHeadlessModalRunner().Clear();
  const CString cancelled = WriteRequest({}, {{u"typetask", u"copy"}, {u"password", u"secret"}});
  bool gone_while_asking = false;
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL, [&](CDialogLogic&) { gone_while_asking = !Exists(cancelled); });
  app.ImportCreateTaskFile(cancelled);
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), (std::vector<UINT>{CTaskPage::IDD}));
  EXPECT_TRUE(gone_while_asking);
  EXPECT_FALSE(Exists(cancelled));
  EXPECT_FALSE(Exists(TasksFile("")));
}

// Paths typed relative in the action dialogs are made whole at OK against the folder the program
// runs in, the folder the user sees: a scheduled run starts elsewhere. A destination that starts
// with a variable names its folder itself and stays as typed; an FTP destination is the server's.
TEST_F(TaskDialogsTest, ActionPathsTypedRelativeBecomeWhole) {
  const std::string user_folder = folder_ + "/Łódź";
  ::mkdir(user_folder.c_str(), 0700);
  const pelmaris::core::testing::WorkingFolder working(user_folder);
  CTaskSchedulerDlg editor(services_);
  editor.OnInitDialog();
  AddRebuildAction(editor, u"./ksales.cubproj");
  AddCopyAction(editor, u"dash/../dash/rt.dashboard", u"../out/[pelmarisvariable:projectname].htm");
  AddCopyAction(editor, u"/d/rt.dashboard", u"[pelmarisvariable:outfolder]/rt.htm");
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& ftp = static_cast<CFtpDlg&>(logic);
    ftp.m_strDashboard = u"rt.dashboard";
    ftp.m_strDestFile = u"www/rt.htm";
  });
  editor.OnAddAction(CTaskSchedulerDlg::ID_ACTION_FTP);
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    static_cast<CSendByEmailDlg&>(logic).m_strDashboard = u"./rt.dashboard";
  });
  editor.OnAddAction(CTaskSchedulerDlg::ID_ACTION_EMAIL);
  const CString here(user_folder);
  ASSERT_EQ(Targets(editor.m_actions), (std::vector<CString>{here + u"/ksales.cubproj", here + u"/dash/rt.dashboard", u"/d/rt.dashboard",
                                                             here + u"/rt.dashboard", here + u"/rt.dashboard"}));
  EXPECT_EQ(dynamic_cast<const CCopyReportAction&>(*editor.m_actions[1]).destFile,
            CString(folder_ + "/out/[pelmarisvariable:projectname].htm"));
  EXPECT_EQ(dynamic_cast<const CCopyReportAction&>(*editor.m_actions[2]).destFile, u"[pelmarisvariable:outfolder]/rt.htm");
  EXPECT_EQ(dynamic_cast<const CPublishFTPAction&>(*editor.m_actions[3]).destFile, u"www/rt.htm");

  // Modify: a path typed relative there is made whole too.
  editor.m_nSelAction = 0;
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    static_cast<CRebuildCubeDlg&>(logic).m_strPath = u"sub/other.cubproj";
  });
  editor.OnModifyAction();
  EXPECT_EQ(editor.m_actions[0]->target, here + u"/sub/other.cubproj");
}

// Whether a cron daemon runs is looked up when a window opens, then at a slow pace or when its
// list changes, never at each refresh: the lookup reads every process of the machine.
TEST_F(TaskDialogsTest, CronDaemonIsLookedForAtOpenThenAtASlowPace) {
  pelmaris::core::FixedClock clock(std::chrono::system_clock::now());
  const pelmaris::core::ScopedClock use_clock(clock);
  int looks = 0;
  bool running = true;
  const auto look = [&] {
    ++looks;
    return running;
  };
  const CString no_cron = u"Schedules do not run now: no cron daemon (cron or crond) is running on this machine.";
  CScheduledTasksDlg window(services_);
  window.m_scheduler = pelmaris::scheduler::Scheduler(CString(folder_ + "/Scheduler"));
  window.m_cronWatch = CronDaemonWatch(look);
  window.OnInitDialog();
  EXPECT_EQ(looks, 1);
  running = false;
  for (int tick = 1; tick < 30; ++tick) {
    clock.Advance(std::chrono::seconds(1));
    window.OnTimer(CScheduledTasksDlg::kRefreshTimer);
  }
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(window.m_strNotice, u"");
  clock.Advance(std::chrono::seconds(1));
  window.OnTimer(CScheduledTasksDlg::kRefreshTimer);
  EXPECT_EQ(looks, 2);
  EXPECT_EQ(window.m_strNotice, no_cron);

  // The task list alike; a changed list, or a clock set back, is looked at again at once.
  CTaskListDlg list(services_);
  list.m_scheduler = window.m_scheduler;
  list.m_cronWatch = CronDaemonWatch(look);
  list.OnInitDialog();
  list.OnTimer(CTaskListDlg::kStatusTimer);
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(list.m_strNotice, no_cron);
  CronDaemonWatch watch(look);
  watch.Notice({u"Nightly"});
  watch.Notice({u"Nightly"});
  EXPECT_EQ(looks, 4);
  watch.Notice({u"Nightly", u"Weekly"});
  EXPECT_EQ(looks, 5);
  clock.Advance(-std::chrono::seconds(5));
  watch.Notice({u"Nightly", u"Weekly"});
  EXPECT_EQ(looks, 6);
}

}  // namespace
