/*
 * Edits one scheduled task: its ordered actions, kept in a task file, and its triggers, kept in
 * the scheduler's work item. OnInitDialog loads both, the command handlers change them in memory,
 * and RegisterTask writes them out on OK. The work item starts this program with the task file's
 * path as parameter, so both halves hang on the task name. m_triggersChanged decides whether the
 * item's stored schedule is replaced, while m_createdFile and m_createdItem tell DeleteNewTask
 * what it may remove.
 */
#include "task/CTaskSchedulerDlg.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/core/file.h"
#include "platform/core/folders.h"
#include "platform/core/profile.h"
#include "platform/core/program_folder.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"
#include "task/CAccountDlg.h"
#include "task/CCopyReportAction.h"
#include "task/CCopyReportDlg.h"
#include "task/CEveryDayDlg.h"
#include "task/CEverymonthDlg.h"
#include "task/CEveryweekDlg.h"
#include "task/CExcelWorkbooksDlg.h"
#include "task/CExecuteCommandDlg.h"
#include "task/CFtpDlg.h"
#include "task/CPublishFTPAction.h"
#include "task/CRebuildCubeDlg.h"
#include "task/CSendByEmailAction.h"
#include "task/CSendByEmailDlg.h"
#include "task/CTaskServices.h"
#include "task/PickerTime.h"

namespace sched = pelmaris::scheduler;

namespace {

// Loading and saving share this spelling; changing it would lose the widths already stored in the
// profile.
constexpr char16_t kColumnsSection[] = u"Colums";
// Indexed with the same number as m_columnWidths, so the two must agree in length and order.
constexpr const char16_t* kColumnEntries[] = {u"ActionType", u"ActionDetails", u"TriggerType", u"TriggerDetails"};

// Each editor fills its dialog from the action, and writes every field back after OK.
bool EditBuild(const CTaskServices& services, CTaskAction& action) {
  CRebuildCubeDlg dlg(services);
  dlg.m_strPath = action.target;
  if (RunModal(dlg) != IDOK) return false;
  action.target = dlg.m_strPath;
  return true;
}

bool EditWorkbooks(const CTaskServices& services, CTaskAction& action) {
  CExcelWorkbooksDlg dlg(services);
  dlg.m_strWorkbooks = action.target;
  if (RunModal(dlg) != IDOK) return false;
  action.target = dlg.m_strWorkbooks;
  return true;
}

bool EditCommand(CTaskAction& action) {
  CExecuteCommandDlg dlg;
  dlg.m_strCommand = action.target;
  if (RunModal(dlg) != IDOK) return false;
  action.target = dlg.m_strCommand;
  return true;
}

// Mail settings travel as one block, and go back to the action only after OK, so Cancel leaves it
// as it was.
bool EditMail(const CTaskServices& services, CSendByEmailAction& action) {
  CSendByEmailDlg dlg(services, action.blogger != 0);
  dlg.m_strDashboard = action.target;
  dlg.m_settings = action.GetMailSettings();
  if (RunModal(dlg) != IDOK) return false;
  action.target = dlg.m_strDashboard;
  action.SetMailSettings(dlg.m_settings);
  return true;
}

// The action keeps its switches as integers: a stored 2 shows as set and is written back as 1.
bool EditFtp(const CTaskServices& services, CPublishFTPAction& action) {
  CFtpDlg dlg(services);
  dlg.m_strDashboard = action.target;
  dlg.m_strServer = action.server;
  dlg.m_strUsername = action.username;
  dlg.m_strPassword = action.password;
  dlg.m_strPort = action.port;
  dlg.m_bSecure = action.ssl != 0;
  dlg.m_strDestFile = action.destFile;
  dlg.m_bUploadDependencies = action.uploadDependencies != 0;
  if (RunModal(dlg) != IDOK) return false;
  action.target = dlg.m_strDashboard;
  action.server = dlg.m_strServer;
  action.username = dlg.m_strUsername;
  action.password = dlg.m_strPassword;
  action.port = dlg.m_strPort;
  action.ssl = dlg.m_bSecure ? 1 : 0;
  action.destFile = dlg.m_strDestFile;
  action.uploadDependencies = dlg.m_bUploadDependencies ? 1 : 0;
  return true;
}

bool EditCopy(const CTaskServices& services, CCopyReportAction& action) {
  CCopyReportDlg dlg(services);
  dlg.m_strDashboard = action.target;
  dlg.m_strDestFile = action.destFile;
  dlg.m_bCopyDependencies = action.copyDependenciesToo != 0;
  if (RunModal(dlg) != IDOK) return false;
  action.target = dlg.m_strDashboard;
  action.destFile = dlg.m_strDestFile;
  action.copyDependenciesToo = dlg.m_bCopyDependencies ? 1 : 0;
  return true;
}

// False when the dialog was cancelled or the type has no dialog.
bool EditAction(const CTaskServices& services, CTaskAction& action) {
  // The casts are unchecked, so an action's type must match its class. Blogger publishing has no
  // case of its own, being a mail action with its blogger field set.
  switch (action.type) {
    case TASK_ACTION_BUILD: return EditBuild(services, action);
    case TASK_ACTION_WORKBOOKS: return EditWorkbooks(services, action);
    case TASK_ACTION_COMMAND: return EditCommand(action);
    case TASK_ACTION_EMAIL: return EditMail(services, static_cast<CSendByEmailAction&>(action));
    case TASK_ACTION_FTP: return EditFtp(services, static_cast<CPublishFTPAction&>(action));
    case TASK_ACTION_COPY: return EditCopy(services, static_cast<CCopyReportAction&>(action));
    default: return false;
  }
}

// Shared by the daily, weekly and monthly dialogs, which need an m_time member for it. The
// record's time changes only after OK, and the caller copies a day mask only when this returns
// true, so Cancel changes neither.
template <class Dlg>
bool RunTimeDialog(Dlg& dlg, TASK_TRIGGER& record) {
  dlg.m_time = PickerTimeAt(record.wStartHour, record.wStartMinute);
  if (RunModal(dlg) != IDOK) return false;
  record.wStartHour = dlg.m_time.wHour;
  record.wStartMinute = dlg.m_time.wMinute;
  return true;
}

// A key's value; a later pair with the same key wins.
CString Lookup(const TaskMap& map, const char16_t* key) {
  CString value;
  // The loop does not stop at a match: port 25 followed by port 587 gives 587. An absent key gives
  // an empty string, just like a key with an empty value.
  for (const auto& [name, text] : map) {
    if (name == key) value = text;
  }
  return value;
}

// Only the exact text "1" sets a flag; "true", "01" or an absent key gives 0.
std::int32_t FlagOf(const TaskMap& map, const char16_t* key) { return Lookup(map, key) == u"1" ? 1 : 0; }

// A weekly or monthly trigger without a day would never run: the message naming the first such
// trigger, or nothing.
std::optional<CString> TriggerWithoutDay(const std::vector<std::unique_ptr<CTaskTrigger>>& triggers) {
  for (std::size_t trigger_idx = 0; trigger_idx < triggers.size(); ++trigger_idx) {
    const TASK_TRIGGER& record = triggers[trigger_idx]->m_trigger;
    const char16_t* kind = nullptr;
    // The kind is tested before the mask, since the weekly mask has meaning only in a weekly
    // record. A daily trigger needs no day and passes.
    if (record.TriggerType == sched::TASK_TIME_TRIGGER_WEEKLY && record.Type.Weekly.rgfDaysOfTheWeek == 0) kind = u"week";
    if (record.TriggerType == sched::TASK_TIME_TRIGGER_MONTHLYDATE && record.Type.MonthlyDate.rgfDays == 0) kind = u"month";
    if (kind == nullptr) continue;
    CString text;
    // Positions are shown counting from 1, so a weekly trigger at index 1 is reported as Trigger
    // 2.
    text.Format(u"Trigger %d (%s %s) has no day of the %s, so it would never run. Choose at least one day.",
                static_cast<int>(trigger_idx + 1), triggers[trigger_idx]->GetTypeName(),
                triggers[trigger_idx]->GetStartText(), kind);
    return text;
  }
  return std::nullopt;
}

}  // namespace

// Edits the record in place. True means the dialog was confirmed, even with the same values, and
// callers then set m_triggersChanged.
bool EditTrigger(TASK_TRIGGER& record) {
  switch (record.TriggerType) {
    case sched::TASK_TIME_TRIGGER_DAILY: {
      CEveryDayDlg dlg;
      return RunTimeDialog(dlg, record);
    }
    case sched::TASK_TIME_TRIGGER_WEEKLY: {
      CEveryweekDlg dlg(record.Type.Weekly.rgfDaysOfTheWeek);
      // The time is already stored when this returns true, so only the day mask is left to copy.
      if (!RunTimeDialog(dlg, record)) return false;
      record.Type.Weekly.rgfDaysOfTheWeek = dlg.m_days;
      return true;
    }
    case sched::TASK_TIME_TRIGGER_MONTHLYDATE: {
      CEverymonthDlg dlg;
      // Set before the dialog runs, so that it starts from the record's present days.
      dlg.m_dayMask = record.Type.MonthlyDate.rgfDays;
      if (!RunTimeDialog(dlg, record)) return false;
      record.Type.MonthlyDate.rgfDays = dlg.m_dayMask;
      return true;
    }
    default:
      return false;
  }
}

// There is no trailing slash; code that appends a file name adds its own.
CString GetTasksFolder() { return pelmaris::core::GetCommonAppDataFolder() + u"/Pelmaris/Tasks"; }

// An empty name is what marks the task as new, and RegisterTask later uses that mark to choose
// between creating a work item and opening one.
CTaskSchedulerDlg::CTaskSchedulerDlg(const CTaskServices& services, const CString& task_name)
    : CDialogLogic(IDD), m_taskName(task_name), m_newTask(task_name.IsEmpty()), m_services(services) {}

const std::vector<CTaskSchedulerDlg::MenuItem>& CTaskSchedulerDlg::ActionsMenu() {
  // Built on first use and kept for the life of the program, so the returned reference stays
  // valid. An id added here also needs a case in OnAddAction, which ignores ids it does not know.
  static const std::vector<MenuItem> items{
      {ID_ACTION_REBUILD, u"Rebuild cube"},
      {},
      {ID_ACTION_COPY, u"Copy Dashboard to Folder"},
      {ID_ACTION_EMAIL, u"Send Dashboard by Email"},
      {ID_ACTION_FTP, u"Publish Dashboard to FTP site"},
      {ID_ACTION_BLOGGER, u"Publish To Blogger"},
      {},
      {ID_ACTION_WORKBOOKS, u"Refresh Excel workbooks"},
      {},
      {ID_ACTION_COMMAND, u"Execute a command "},
  };
  return items;
}

const std::vector<CTaskSchedulerDlg::MenuItem>& CTaskSchedulerDlg::TriggersMenu() {
  // An id added here also needs a kind number in OnAddTrigger.
  static const std::vector<MenuItem> items{
      {ID_TRIGGER_DAILY, u"Every day"}, {ID_TRIGGER_WEEKLY, u"Every week"}, {ID_TRIGGER_MONTHLY, u"Every month"}};
  return items;
}

bool CTaskSchedulerDlg::OnInitDialog() {
  // The order of the tests matters, because LoadTask sets m_bUnreadableFile. A missing task file
  // or work item also makes LoadTask return false, but the editor then stays open with whatever
  // was loaded.
  if (!m_newTask && !LoadTask() && m_bUnreadableFile) {
    EndDialog(IDCANCEL);
    return true;
  }
  LoadColumnWidths();
  UpdateControls();
  return true;
}

bool CTaskSchedulerDlg::OnOK() {
  if (RegisterTask()) return true;
  // Removes the task file a failed attempt may have left behind; for an existing task there is
  // nothing to take back.
  if (m_newTask) DeleteNewTask();
  return false;
}

void CTaskSchedulerDlg::OnAddAction(UINT command_id) {
  std::unique_ptr<CTaskAction> action;
  switch (command_id) {
    case ID_ACTION_REBUILD: action = CTaskActions::NewAction(TASK_ACTION_BUILD); break;
    case ID_ACTION_WORKBOOKS: action = CTaskActions::NewAction(TASK_ACTION_WORKBOOKS); break;
    case ID_ACTION_COMMAND: action = CTaskActions::NewAction(TASK_ACTION_COMMAND); break;
    case ID_ACTION_COPY: action = CTaskActions::NewAction(TASK_ACTION_COPY); break;
    case ID_ACTION_FTP: action = CTaskActions::NewAction(TASK_ACTION_FTP); break;
    case ID_ACTION_EMAIL:
    case ID_ACTION_BLOGGER: {
      // Built directly, not through NewAction, so that the mail fields can be set. The blogger
      // field tells the two commands apart, and port 25 is preset before the dialog opens.
      auto mail = std::make_unique<CSendByEmailAction>();
      mail->blogger = command_id == ID_ACTION_BLOGGER ? 1 : 0;
      mail->port = u"25";
      action = std::move(mail);
      break;
    }
    default: return;
  }
  // The cast gives null for other classes, so only an FTP action gets this starting destination.
  if (auto* ftp = dynamic_cast<CPublishFTPAction*>(action.get())) ftp->destFile = u"/";
  // The action joins the list only after OK; on Cancel the unique_ptr destroys it and the list is
  // untouched.
  if (!EditAction(m_services, *action)) return;
  m_actions.Add(std::move(action));
  UpdateControls();
}

void CTaskSchedulerDlg::OnModifyAction() {
  // The window sets the index and -1 means no selection, so it is checked against the list before
  // use.
  if (m_nSelAction < 0 || m_nSelAction >= m_actions.GetSize()) return;
  // The result can be ignored: the edit is made in place, and neither the count nor the selection
  // changes, so the buttons stay right.
  EditAction(m_services, *m_actions[m_nSelAction]);
}

void CTaskSchedulerDlg::OnDeleteAction() {
  if (m_nSelAction < 0 || m_nSelAction >= m_actions.GetSize()) return;
  m_actions.RemoveAt(m_nSelAction);
  // The old index would now point at the following action or past the end.
  m_nSelAction = -1;
  UpdateControls();
}

void CTaskSchedulerDlg::OnMoveUp() {
  // The first action has nothing above it, hence the lower bound of 1.
  if (m_nSelAction < 1 || m_nSelAction >= m_actions.GetSize()) return;
  // SetAt hands back the pointer it replaces, which makes an exchange without copying. For A, B
  // with B selected, slot 1 is emptied, B goes into slot 0, and the A that comes out goes into
  // slot 1.
  auto moved = m_actions.SetAt(m_nSelAction, nullptr);
  m_actions.SetAt(m_nSelAction, m_actions.SetAt(m_nSelAction - 1, std::move(moved)));
  --m_nSelAction;
  UpdateControls();
}

void CTaskSchedulerDlg::OnMoveDown() {
  // With three actions, index 2 stops here because 2 + 1 reaches the size; index 1 is the last
  // that can move.
  if (m_nSelAction < 0 || m_nSelAction + 1 >= m_actions.GetSize()) return;
  auto moved = m_actions.SetAt(m_nSelAction, nullptr);
  m_actions.SetAt(m_nSelAction, m_actions.SetAt(m_nSelAction + 1, std::move(moved)));
  // The selection follows the moved action, so pressing the button again moves the same one
  // further.
  ++m_nSelAction;
  UpdateControls();
}

void CTaskSchedulerDlg::OnAddTrigger(UINT command_id) {
  // Kinds 1 to 3 are the numbers the CTaskTrigger constructor takes; 0 is left for a command that
  // is not in the menu.
  int kind = 0;
  if (command_id == ID_TRIGGER_DAILY) kind = 1;
  if (command_id == ID_TRIGGER_WEEKLY) kind = 2;
  if (command_id == ID_TRIGGER_MONTHLY) kind = 3;
  if (kind == 0) return;
  auto trigger = std::make_unique<CTaskTrigger>(kind);
  // The dialog starts from the current time, which the constructor put into the record. On Cancel
  // the new trigger is dropped.
  if (!EditTrigger(trigger->m_trigger)) return;
  m_triggers.push_back(std::move(trigger));
  // Without this flag RegisterTask would not write the trigger into the work item.
  m_triggersChanged = true;
  UpdateControls();
}

void CTaskSchedulerDlg::OnModifyTrigger() {
  if (m_nSelTrigger < 0 || m_nSelTrigger >= static_cast<int>(m_triggers.size())) return;
  // Cancel leaves the flag alone, so an earlier change still counts.
  if (EditTrigger(m_triggers[static_cast<std::size_t>(m_nSelTrigger)]->m_trigger)) m_triggersChanged = true;
}

void CTaskSchedulerDlg::OnDeleteTrigger() {
  if (m_nSelTrigger < 0 || m_nSelTrigger >= static_cast<int>(m_triggers.size())) return;
  m_triggers.erase(m_triggers.begin() + m_nSelTrigger);
  // Cleared because the index now belongs to another trigger or to none.
  m_nSelTrigger = -1;
  m_triggersChanged = true;
  UpdateControls();
}

void CTaskSchedulerDlg::UpdateControls() {
  // Both selections are range-checked before use. With three actions and index 0 selected, Move
  // Down is enabled and Move Up is not.
  const int count = m_actions.GetSize();
  const bool action_selected = m_nSelAction >= 0 && m_nSelAction < count;
  EnableControl(IDC_DELETE_ACTION, action_selected);
  EnableControl(IDC_MODIFY_ACTION, action_selected);
  EnableControl(IDC_MOVE_UP, action_selected && count >= 2 && m_nSelAction > 0);
  EnableControl(IDC_MOVE_DOWN, action_selected && count >= 2 && m_nSelAction < count - 1);
  const bool trigger_selected = m_nSelTrigger >= 0 && m_nSelTrigger < static_cast<int>(m_triggers.size());
  EnableControl(IDC_DELETE_TRIGGER, trigger_selected);
  // Kinds 1 to 3 are those EditTrigger has a dialog for; a trigger of another kind, loaded from a
  // work item, can be deleted but not modified. 0 stands for no selection.
  const int kind = trigger_selected ? m_triggers[static_cast<std::size_t>(m_nSelTrigger)]->m_trigger.TriggerType : 0;
  EnableControl(IDC_MODIFY_TRIGGER, kind >= 1 && kind <= 3);
}

void CTaskSchedulerDlg::LoadColumnWidths() {
  for (std::size_t column = 0; column < m_columnWidths.size(); ++column) {
    // The present width is passed as the default, so a column without a profile entry keeps its
    // 100 or 200.
    m_columnWidths[column] = pelmaris::core::GetProfileInt(kColumnsSection, kColumnEntries[column], m_columnWidths[column]);
  }
}

void CTaskSchedulerDlg::SaveColumnWidths() const {
  for (std::size_t column = 0; column < m_columnWidths.size(); ++column) {
    pelmaris::core::WriteProfileInt(kColumnsSection, kColumnEntries[column], m_columnWidths[column]);
  }
}

int CTaskSchedulerDlg::LoadActions(const CString& path) {
  // Cleared first, so that the flag speaks of this call and not of an earlier one.
  m_bUnreadableFile = false;
  CFileStatus status;
  if (!CFile::GetStatus(path, status)) return 1;  // a new task has no file yet
  try {
    LoadTaskFile(path, m_actions);
  } catch (const CException& e) {
    m_bUnreadableFile = true;
    AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
    return 1;
  }
  return 0;
}

// Turns the exception into a message and a return value. RegisterTask calls SaveTaskFile itself
// instead, and resets m_createdFile when it fails.
int CTaskSchedulerDlg::SaveActions(const CString& path) {
  try {
    SaveTaskFile(path, m_actions);
  } catch (const CException& e) {
    AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
    return 1;
  }
  return 0;
}

bool CTaskSchedulerDlg::LoadTask() {
  const bool loaded = LoadActions(GetTaskFilePath()) == 0;
  // After a damaged file the triggers are not read, as OnInitDialog closes the editor anyway.
  if (m_bUnreadableFile) return false;
  // LoadTriggers stands first so that it runs even when the task file is missing; in the other
  // order && would skip it.
  return LoadTriggers() && loaded;
}

void CTaskSchedulerDlg::AddBuildAction(const CString& project_path) {
  for (const auto& action : m_actions) {
    // Paths that differ only in case, such as Sales and sales, count as the same project, so
    // repeated requests do not pile up builds.
    if (action->type == TASK_ACTION_BUILD && action->target.CompareNoCase(project_path) == 0) return;
  }
  auto build = CTaskActions::NewAction(TASK_ACTION_BUILD);
  build->target = project_path;
  // The front position puts the build ahead of the publishing actions, which AddActionFromTaskMap
  // appends at the end.
  m_actions.InsertAt(0, std::move(build));
}

void CTaskSchedulerDlg::AddActionFromTaskMap(const CString& dashboard_path, const TaskMap& map) {
  // Keys missing from the map give empty text and zero flags. No dialog is involved, and the port
  // 25 that OnAddAction presets is not filled in here.
  const CString kind = Lookup(map, u"typetask");
  if (kind == u"sendemail" || kind == u"blogger") {
    auto mail = std::make_unique<CSendByEmailAction>();
    mail->target = dashboard_path;
    mail->blogger = kind == u"blogger" ? 1 : 0;
    mail->subject = Lookup(map, u"subject");
    mail->from = Lookup(map, u"from");
    mail->replyTo = Lookup(map, u"replyTo");
    mail->to = Lookup(map, u"to");
    // strtol gives 0 when the entry is absent or does not begin with a number, so such a request
    // gets send method 0.
    mail->sendMethod = static_cast<std::int32_t>(std::strtol(Lookup(map, u"sendMethod").ToUtf8().c_str(), nullptr, 10));
    mail->server = Lookup(map, u"server");
    mail->username = Lookup(map, u"username");
    mail->password = Lookup(map, u"password");
    mail->port = Lookup(map, u"port");
    mail->ssl = FlagOf(map, u"ssl");
    mail->noAuthentication = FlagOf(map, u"noAuthentication");
    m_actions.Add(std::move(mail));
  } else if (kind == u"ftp") {
    auto ftp = std::make_unique<CPublishFTPAction>();
    ftp->target = dashboard_path;
    ftp->server = Lookup(map, u"server");
    ftp->username = Lookup(map, u"username");
    ftp->password = Lookup(map, u"password");
    ftp->port = Lookup(map, u"port");
    ftp->destFile = Lookup(map, u"destFile");
    ftp->uploadDependencies = FlagOf(map, u"uploadDependencies");
    ftp->ssl = FlagOf(map, u"ssl");
    m_actions.Add(std::move(ftp));
  } else if (kind == u"copy") {
    auto copy = std::make_unique<CCopyReportAction>();
    copy->target = dashboard_path;
    copy->destFile = Lookup(map, u"destFile");
    copy->copyDependenciesToo = FlagOf(map, u"copyDependenciesToo");
    m_actions.Add(std::move(copy));
  }
}

// A task named Nightly is kept in Nightly.task. DeleteTask builds the same path by itself, so the
// two must change together.
CString CTaskSchedulerDlg::GetTaskFilePath() const { return GetTasksFolder() + u"/" + m_taskName + u".task"; }

// Shows two boxes in turn: what was attempted, then the scheduler's own text.
void CTaskSchedulerDlg::ShowError(const CString& headline, const sched::Result& result) {
  AfxMessageBox(headline, MB_OK | MB_ICONERROR);
  AfxMessageBox(result.text, MB_OK | MB_ICONERROR);
}

bool CTaskSchedulerDlg::RegisterTask() {
  // Reset so that marks from an earlier attempt cannot make DeleteNewTask remove something this
  // one did not create.
  m_createdItem = false;
  m_createdFile = false;
  if (!sched::IsValidWorkItemName(m_taskName)) {
    AfxMessageBox(InvalidTaskNameText(m_taskName), MB_OK | MB_ICONERROR);
    return false;
  }
  // Tested before the scheduler or the disk is touched, so a refusal leaves nothing to undo.
  if (std::optional<CString> refused = TriggerWithoutDay(m_triggers)) {
    AfxMessageBox(*refused, MB_OK | MB_ICONERROR);
    return false;
  }
  sched::WorkItem item;
  bool new_item = false;
  if (m_newTask) {
    // Creating the item doubles as the test for a taken name. Only E_FILE_EXISTS leads to the
    // question; other failures go to ShowError below.
    sched::Result created = m_scheduler.NewWorkItem(m_taskName, item);
    if (created.code == sched::E_FILE_EXISTS) {
      CString question = u"The task named '" + m_taskName +
                         u"' already exists.\n\nWould you like to replace the existing task with this one ?";
      if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
      created = {};
      // The existing item is reused, or a new one made if it cannot be opened. new_item stays
      // false on this path, so the replaced task is not counted as created by this attempt.
      if (!m_scheduler.Activate(m_taskName, item).Succeeded()) created = m_scheduler.NewWorkItem(m_taskName, item);
      item.triggers.clear();  // the replacing task brings its own schedule
      item.flags = 0;
    } else {
      new_item = created.Succeeded();
    }
    if (!created.Succeeded()) {
      ShowError(u"Failed calling ITaskScheduler::NewWorkItem: ", created);
      return false;
    }
  } else if (sched::Result opened = m_scheduler.Activate(m_taskName, item); !opened.Succeeded()) {
    ShowError(u"Failed calling ITaskScheduler::NewWorkItem: ", opened);
    return false;
  }
  pelmaris::core::CreateDirectoryRecursive(GetTasksFolder());
  CFileStatus status;
  // Has to be read before the save, which creates the file; afterwards it would look as if it had
  // been there all along.
  m_createdFile = !CFile::GetStatus(GetTaskFilePath(), status);
  try {
    SaveTaskFile(GetTaskFilePath(), m_actions);
  } catch (const CException& e) {
    AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONERROR);
    // Nothing was saved, so DeleteNewTask must leave this path alone.
    m_createdFile = false;
    return false;
  }
  item.application = pelmaris::core::GetProgramPath();
  // The folder or a name such as Weekly report may hold blanks, and the path has to reach the
  // program as one argument.
  item.parameters = sched::QuoteParameter(GetTaskFilePath());
  item.working_folder = GetTasksFolder();
  // ListTaskWorkItems recognizes the program's items by this comment; without it the task would
  // not be listed.
  item.comment = kTaskComment;
  // The dialog object is made only for its initial account name and is not shown.
  item.account_name = CAccountDlg().m_strAccount;
  // Triggers nobody edited stay as the item holds them. After a change the whole list is written
  // again, since single edits are not tracked.
  if (m_triggersChanged) {
    item.triggers.clear();
    for (const auto& trigger : m_triggers) item.triggers.push_back(trigger->m_trigger);
  }
  sched::Result saved = item.Save();
  // m_createdFile keeps its value on this path, so for a new task OnOK removes a file that was
  // written for the first time.
  if (!saved.Succeeded()) {
    AfxMessageBox(saved.text, MB_OK | MB_ICONERROR);
    return false;
  }
  // Set only after the save, so that DeleteNewTask deletes an item only if it was really stored.
  m_createdItem = new_item;
  // A stopped cron does not undo the save: the user is told, and the result is still success.
  if (!sched::IsCronRunning()) {
    AfxMessageBox(u"The task was saved. It will run once the scheduler runs: no cron daemon (cron or crond) is running "
                  u"on this machine.",
                  MB_OK | MB_ICONINFORMATION);
  }
  return true;
}

bool CTaskSchedulerDlg::LoadTriggers() {
  sched::WorkItem item;
  if (!m_scheduler.Activate(m_taskName, item).Succeeded()) return false;
  for (const TASK_TRIGGER& record : item.triggers) {
    // Kind 0 makes a plain holder, whose preset fields are then replaced by the whole stored
    // record. m_triggersChanged stays false, because loading is not an edit.
    auto trigger = std::make_unique<CTaskTrigger>(0);
    trigger->m_trigger = record;
    m_triggers.push_back(std::move(trigger));
  }
  return true;
}

bool CTaskSchedulerDlg::DeleteNewTask() {
  if (m_createdFile) ::unlink(GetTaskFilePath().ToUtf8().c_str());
  // Each mark is cleared once used, so a second call removes nothing and returns true.
  m_createdFile = false;
  if (!m_createdItem) return true;
  m_createdItem = false;
  return m_scheduler.Delete(m_taskName).Succeeded();
}

CString StatusText(HRESULT status) {
  if (status == sched::SCHED_S_TASK_RUNNING) return u"Running";
  if (status == sched::SCHED_S_TASK_DISABLED) return u"Disabled";
  return {};
}

CString InvalidTaskNameText(const CString& name) {
  const CString text = u"Please enter a valid name for this new task.";
  const CString why = u"\r\n\r\nA task name cannot hold ";
  // An empty name gets only the plain sentence, as there is no character to point at. The return
  // after the switch covers a value outside the enumerators.
  switch (sched::CheckWorkItemName(name)) {
    case sched::NameFault::kSlash: return text + why + u"the character \"/\".";
    case sched::NameFault::kDotDot: return text + why + u"\"..\".";
    case sched::NameFault::kControlCharacter: return text + why + u"a line break, a tab or another control character.";
    case sched::NameFault::kDotsAndBlanks: return text + u"\r\n\r\nA task name needs more than dots and blanks.";
    case sched::NameFault::kTooLong: return text + u"\r\n\r\nA task name can be at most 200 bytes long.";
    case sched::NameFault::kEmpty:
    case sched::NameFault::kNone: return text;
  }
  return text;
}

std::vector<CString> ListTaskWorkItems(const sched::Scheduler& scheduler) {
  std::vector<CString> names;
  for (const CString& name : scheduler.Enum()) {
    sched::WorkItem item;
    // Items have to be opened to read their comment. One that cannot be opened is passed over, so
    // it does not spoil the rest of the list.
    if (!scheduler.Activate(name, item).Succeeded()) continue;
    if (item.comment.CompareNoCase(kTaskComment) == 0) names.push_back(name);
  }
  return names;
}

bool DeleteTask(const sched::Scheduler& scheduler, const CString& name) {
  sched::Result deleted = scheduler.Delete(name);
  // An item that is already gone counts as deleted, so a task file left without its work item can
  // still be removed.
  if (!deleted.Succeeded() && deleted.code != sched::E_FILE_NOT_FOUND) {
    AfxMessageBox(deleted.text, MB_OK | MB_ICONERROR);
    return false;
  }
  ::unlink((GetTasksFolder() + u"/" + name + u".task").ToUtf8().c_str());
  // The result of unlink is not looked at, so a task that had no file also counts as deleted.
  return true;
}
