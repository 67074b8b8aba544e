// The document's shell commands: removing a query, the commands it passes on to a view, the
// enabling rules, the project's folder, and the finders of views and model objects.
#include "designer/cube_build/Launchers.h"
#include "designer/cube_build/TaskSchedulerDlg.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/ViewHints.h"
#include "designer/shell/ShellIds.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"

namespace {

// A command sent to the diagram comes back to the document when the diagram does not handle
// it (commands route from a view to its document); the second arrival must not send again.
void ForwardToDiagram(const CWndRef& diagram, UINT command) {
  // SendMessage returns only after the diagram has finished, so a command that comes back arrives
  // while this is still true. For example, OnNewRelationship sends, the diagram passes the command
  // on, OnNewRelationship runs again and the nested call returns at once.
  static thread_local bool forwarding = false;
  if (forwarding) return;
  // Clears the flag on every way out, an exception included. It is declared after the early
  // return, so that a nested call does not clear the flag of the outer one.
  struct Reset {
    ~Reset() { forwarding = false; }
  } reset;
  forwarding = true;
  diagram.SendMessage(WM_COMMAND, command, 0);
}

}  // namespace

// Handlers bound with ON_UPDATE_COMMAND_UI only set whether a command is enabled; those bound with
// ON_COMMAND do the work. The calls at the end add further groups of commands, so this one call
// registers them too.
void CTarnwickDoc::RegisterShellCommands() {
  ON_COMMAND(ID_REMOVE_QUERY, &CTarnwickDoc::OnRemoveQuery);
  ON_UPDATE_COMMAND_UI(ID_REMOVE_QUERY, &CTarnwickDoc::OnUpdateRemoveQuery);
  ON_COMMAND(ID_NEW_CALCULATED_MEMBER, &CTarnwickDoc::OnNewCalculatedMember);
  ON_COMMAND(ID_NEW_RELATIONSHIP, &CTarnwickDoc::OnNewRelationship);
  // Decided here, so that the rule holds whichever pane is active.
  ON_UPDATE_COMMAND_UI(ID_NEW_RELATIONSHIP, &CTarnwickDoc::OnUpdateNewRelationship);
  ON_COMMAND(ID_FILTER_CRITERIA_MANAGER, &CTarnwickDoc::OnFilterCriteriaManager);
  ON_UPDATE_COMMAND_UI(ID_FILTER_CRITERIA_MANAGER, &CTarnwickDoc::OnUpdateFilterCriteriaManager);
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CTarnwickDoc::OnUpdateNeedsQuery);
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &CTarnwickDoc::OnUpdateNeedsQuery);
  ON_COMMAND(ID_OPEN_CONTAINING_FOLDER, &CTarnwickDoc::OnOpenContainingFolder);
  ON_UPDATE_COMMAND_UI(ID_OPEN_CONTAINING_FOLDER, &CTarnwickDoc::OnUpdateOpenContainingFolder);
  ON_COMMAND(ID_SCHEDULE_REBUILD, [this] { ScheduleCubeRebuild(*this); });
  ON_COMMAND(ID_OPEN_SCHEDULED_TASKS, [] { OpenScheduledTasksFolder(); });
  ON_COMMAND(ID_LAUNCH_VEXMORA, [this] { OnLaunchVexmora(*this); });
  ON_UPDATE_COMMAND_UI(ID_OPEN_CUBE, [this](CCmdUI& cmd_ui) { cmd_ui.Enable(OnUpdateOpenCube(*this)); });
  RegisterSourceCommands();
  RegisterTextFileCommands();
  RegisterQueryCommands();
}

// Removal is saved like any other change, and the next cube preview runs again.
void CTarnwickDoc::OnRemoveQuery() {
  CQuery* query = GetCurrentQuery();
  // The same limit as in OnUpdateRemoveQuery, checked again here so that at least one query
  // remains however the command arrives.
  if (m_arrQueries.GetSize() < 2 || !query) return;
  if (AfxMessageBox(u"Are you sure you want to delete this query ?", MB_YESNO) != IDYES) return;
  // The expressions go first because they are looked up through the query pointer. The array owns
  // its queries, so RemoveAt destroys this one and the pointer must not be used afterwards.
  for (const auto& dimension : m_arrDimensions) dimension->RemoveQueryExpressions(query);
  for (const auto& measure : m_arrMeasures) measure->RemoveQueryExpression(query);
  m_arrQueries.RemoveAt(m_nCurrentQuery);
  // The first query becomes current whichever was removed: deleting index 2 of three leaves index
  // 0 selected, not its neighbour.
  m_nCurrentQuery = 0;
  ClampCurrentQuery();
  SetChanged(true);
  UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY);
}

void CTarnwickDoc::OnUpdateRemoveQuery(CCmdUI* cmd_ui) { cmd_ui->Enable(m_arrQueries.GetSize() > 1); }

void CTarnwickDoc::OnNewCalculatedMember() { GetProjectViewWnd().PostMessage(WM_ADD_CALCULATED_MEMBER, 0, 0); }

void CTarnwickDoc::OnNewRelationship() { ForwardToDiagram(GetTableViewWnd(), ID_NEW_RELATIONSHIP); }

void CTarnwickDoc::OnFilterCriteriaManager() { ForwardToDiagram(GetTableViewWnd(), ID_FILTER_CRITERIA_MANAGER); }

// A relation joins two different tables, so one table is not enough; without a current query the
// command is disabled as well.
void CTarnwickDoc::OnUpdateNewRelationship(CCmdUI* cmd_ui) {
  const CQuery* query = GetCurrentQuery();
  cmd_ui->Enable(query && query->m_arrTables.GetSize() > 1);
}

// A single table is enough here, unlike for a new relationship.
void CTarnwickDoc::OnUpdateFilterCriteriaManager(CCmdUI* cmd_ui) {
  const CQuery* query = GetCurrentQuery();
  cmd_ui->Enable(query && query->m_arrTables.GetSize() > 0);
}

void CTarnwickDoc::OnUpdateNeedsQuery(CCmdUI* cmd_ui) { cmd_ui->Enable(GetCurrentQuery() != nullptr); }

// The desktop's file manager has no portable "select this file": it opens the folder.
void CTarnwickDoc::OnOpenContainingFolder() {
  const CString& path = GetPathName();
  if (path.IsEmpty()) return;
  const int slash = path.ReverseFind(u'/');
  // Cuts at the last slash: "/data/sales.x" has it at 5 and gives "/data". For "/sales.x" it is at
  // 0, where Left would give an empty path, so the root is opened instead.
  pelmaris::core::OpenWithDesktopOrSay(slash > 0 ? path.Left(slash) : CString(u"/"));
}

void CTarnwickDoc::OnUpdateOpenContainingFolder(CCmdUI* cmd_ui) { cmd_ui->Enable(!GetPathName().IsEmpty()); }

CWndRef CTarnwickDoc::GetProjectViewWnd() const { return GetViewWnd(kProjectViewClass); }

CWndRef CTarnwickDoc::GetTableViewWnd() const { return GetViewWnd(kTableViewClass); }

CWndRef CTarnwickDoc::GetContentsViewWnd() const { return GetViewWnd(kContentsViewClass); }

// The pointer is only compared, never dereferenced, so an object of any type can be passed. A
// level's property, for instance, matches nothing here and gives kItemOther.
int CTarnwickDoc::ClassifyItem(const void* item) const {
  for (const auto& dimension : m_arrDimensions) {
    if (dimension.get() == item) return kItemDimension;
    for (const auto& level : dimension->m_arrLevels) {
      if (level.get() == item) return kItemLevel;
    }
  }
  for (const auto& measure : m_arrMeasures) {
    if (measure.get() == item) return kItemMeasure;
  }
  return kItemOther;
}

// Looks only in the current query; a table that belongs to another query is not found. The first
// match wins.
CTable* CTarnwickDoc::FindTableByName(const CString& name) const {
  const CQuery* query = GetCurrentQuery();
  if (!query) return nullptr;
  for (const auto& table : query->m_arrTables) {
    if (table->m_strDisplayName == name) return table.get();
  }
  return nullptr;
}

CDimension* CTarnwickDoc::FindDimension(const CString& name) const {
  for (const auto& dimension : m_arrDimensions) {
    if (dimension->m_strName == name) return dimension.get();
  }
  return nullptr;
}

// Takes names of the form "[Time].[Year]". There the separator is at 5, so the dimension is the 4
// characters from 1, "Time", and the level is the 13 - 5 - 4 = 4 characters from 8, "Year".
CLevel* CTarnwickDoc::FindLevelByUniqueName(const CString& unique_name) const {
  const int separator = unique_name.Find(u"].[");
  // Up to 1 covers both a missing separator (-1) and an empty dimension name, as in "[].[Year]".
  // The first "].[" splits the text, so a later one counts as part of the level's name.
  if (separator <= 1 || unique_name.Left(1) != u"[" || unique_name.Right(1) != u"]") return nullptr;
  const CDimension* dimension = FindDimension(unique_name.Mid(1, separator - 1));
  if (!dimension) return nullptr;
  return dimension->FindLevel(unique_name.Mid(separator + 3, unique_name.GetLength() - separator - 4));
}
