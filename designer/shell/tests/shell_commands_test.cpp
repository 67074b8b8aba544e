/*
 * Checks the document's shell commands: whether each is enabled, what it changes in the model, and
 * which view receives it. Most tests build a small two-query project with recording views, call
 * the command directly, and then read the flags, view updates and messages. Further tests cover
 * the lookup functions, the mode of saved files, the queries menu and a failed refresh. The
 * message boxes, modal dialogs and message queue are reached through shared headless services, so
 * tests clear what earlier steps may have left there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "designer/shell/QueriesMenu.h"
#include "designer/sources/DatabaseDlg.h"
#include "designer/sources/SourcesIds.h"
#include "designer/shell/tests/shell_test_support.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/ui_services.h"

namespace {

// A project with two queries, one dimension and one measure. The second query is current and has
// the table; the first has none.
struct Project {
  Project() {
    doc.RegisterShellCommands();
    first = AddQuery(doc, u"Sales & Costs");
    second = AddQuery(doc, u"Stock");
    doc.m_nCurrentQuery = 1;
    sales = AddTable(*second, u"Sales");
    amount = AddField(*sales, u"Amount", kAdDouble);
    time = AddDimension(doc, u"Time");
    year = AddLevel(*time, u"Year", first, u"{x}.{y}");
    AddLevel(*time, u"Year", second, u"{Sales}.{Amount}");
    units = AddMeasure(doc, u"Units", u"Sum", second, Ref(amount));
    doc.AddView(&tree);
    doc.AddView(&diagram);
    // Building the project may count as a change, so the flags and the posted messages are reset
    // last.
    doc.SetModifiedFlag(false);
    doc.m_bChanged = false;
    pelmaris::core::GetHeadlessMessageLoop().Clear();
  }

  CTarnwickDoc doc;
  CQuery* first;
  CQuery* second;
  CTable* sales;
  CField* amount;
  CDimension* time;
  CLevel* year;
  CMeasure* units;
  // The views below are given this list's address. They are ready when the constructor's body adds
  // them, since members are built before it runs.
  std::vector<RecordedMessage> messages;
  RecordingView tree{kProjectViewClass, &messages};
  RecordingView diagram{kTableViewClass, &messages};
};

// Routes an update request to the document and returns the resulting state. An empty result equals
// neither true nor false, so it cannot pass for a disabled command.
std::optional<bool> Enabled(CTarnwickDoc& doc, UINT id) {
  RecordedCmdUI ui(id);
  CCmdTarget* chain[] = {&doc};
  pelmaris::core::RouteCommandUpdate(chain, ui);
  return ui.enabled;
}

// The viewer and "Open Cube" reach the document's launchers although no button carries them.
TEST(ShellCommands, OpenCubeFollowsTheCubeFileAndTheViewerCommandIsHandled) {
  Project p;
  TempFolder folder;
  p.doc.SetPathName(folder.File("Sales.tpr"), false);
  EXPECT_EQ(Enabled(p.doc, ID_OPEN_CUBE), false);
  // The file's content does not matter here; its existence enables the command.
  WriteBytes(p.doc.GetCubePath(), "cube");
  EXPECT_EQ(Enabled(p.doc, ID_OPEN_CUBE), true);
  // Asks only whether a handler is registered and does not start the viewer.
  EXPECT_TRUE(p.doc.HasCommandHandler(ID_LAUNCH_VEXMORA));
}

TEST(ShellCommands, RemovingAQueryAsksAndMarksTheProjectChanged) {
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  Project p;
  ui.ClearMessages();
  ui.QueueAnswer(IDNO);
  EXPECT_TRUE(p.doc.OnCommand(ID_REMOVE_QUERY));
  EXPECT_EQ(p.doc.m_arrQueries.GetSize(), 2);
  EXPECT_FALSE(p.doc.IsModified());

  ui.QueueAnswer(IDYES);
  p.doc.OnCommand(ID_REMOVE_QUERY);
  ASSERT_EQ(ui.GetMessages().size(), 2u);
  EXPECT_EQ(ui.GetMessages()[1].text, u"Are you sure you want to delete this query ?");
  ASSERT_EQ(p.doc.m_arrQueries.GetSize(), 1);
  // The removed query was the current one at index 1, so the remaining query takes its place.
  EXPECT_EQ(p.doc.GetCurrentQuery(), p.first);
  EXPECT_TRUE(p.doc.IsModified());
  EXPECT_TRUE(p.doc.m_bChanged);
  EXPECT_EQ(p.units->GetExpression(p.first), u"");  // the removed query's expression went with it
  // Exactly one update: the removal that was answered with No told the views nothing.
  EXPECT_EQ(p.tree.updates, (std::vector<std::pair<CCmdTarget*, LPARAM>>{{nullptr, HINT_NEW_CURRENT_QUERY}}));

  ui.ClearMessages();
  EXPECT_EQ(Enabled(p.doc, ID_REMOVE_QUERY), false);
  // Calling the handler directly bypasses the disabled state, so the handler has to check for the
  // last query itself.
  p.doc.OnCommand(ID_REMOVE_QUERY);  // the last query stays, without a question
  EXPECT_TRUE(ui.GetMessages().empty());
}

TEST(ShellCommands, UpdateHandlersFollowTheProject) {
  Project p;
  struct Case {
    UINT id;
    bool enabled;
  };
  const Case with_path[] = {{ID_REMOVE_QUERY, true},  {ID_FILTER_CRITERIA_MANAGER, true}, {ID_FILE_SAVE, true},
                            {ID_FILE_SAVE_AS, true},  {ID_OPEN_CONTAINING_FOLDER, true}, {ID_NEW_CALCULATED_MEMBER, true},
                            {ID_ADD_QUERY, true}};
  // The path does not have to exist; having one is enough for the commands in the table.
  p.doc.SetPathName(u"/projects/sales.cubproj", false);
  for (const Case& test : with_path) {
    SCOPED_TRACE(test.id);
    EXPECT_EQ(Enabled(p.doc, test.id), test.enabled);
  }
  p.doc.m_nCurrentQuery = 0;  // a query without tables
  EXPECT_EQ(Enabled(p.doc, ID_FILTER_CRITERIA_MANAGER), false);
  // Stands for no current query, in which case saving is disabled although the path is set.
  p.doc.m_nCurrentQuery = -1;
  EXPECT_EQ(Enabled(p.doc, ID_FILE_SAVE), false);
  CTarnwickDoc unsaved;
  unsaved.RegisterShellCommands();
  EXPECT_EQ(Enabled(unsaved, ID_OPEN_CONTAINING_FOLDER), false);
}

TEST(ShellCommands, CommandsForViewsReachThemOrNobody) {
  Project p;
  p.doc.OnCommand(ID_NEW_CALCULATED_MEMBER);
  p.doc.OnCommand(ID_NEW_RELATIONSHIP);  // sent at once
  // The calculated member command came first, but it is posted and still waits in the queue, so
  // only the relationship command has arrived.
  EXPECT_EQ(p.messages, (std::vector<RecordedMessage>{{kTableViewClass, WM_COMMAND, ID_NEW_RELATIONSHIP, 0}}));
  PumpPosted();
  EXPECT_EQ(p.messages.back(), (RecordedMessage{kProjectViewClass, WM_ADD_CALCULATED_MEMBER, 0, 0}));

  // Without the diagram there is no table view to send to, and the command must do nothing rather
  // than fail.
  p.doc.RemoveView(&p.diagram);
  p.messages.clear();
  EXPECT_TRUE(p.doc.GetTableViewWnd().IsNull());
  EXPECT_TRUE(p.doc.GetContentsViewWnd().IsNull());
  p.doc.OnCommand(ID_FILTER_CRITERIA_MANAGER);
  EXPECT_TRUE(p.messages.empty());
}

// A diagram that does not handle the command hands it back to the document, as routing does.
TEST(ShellCommands, ACommandTheDiagramDoesNotHandleEndsThere) {
  CTarnwickDoc doc;
  doc.RegisterShellCommands();
  int arrivals = 0;
  // A view that counts its messages and passes each command straight back to the document while
  // the document is still sending it.
  class Diagram : public pelmaris::core::DocumentView {
   public:
    Diagram(CTarnwickDoc& doc, int& arrivals)
        : receiver_(std::make_shared<pelmaris::core::MessageReceiver>([&doc, &arrivals](UINT message, WPARAM w, LPARAM) {
            ++arrivals;
            // Re-enters the document's OnCommand. If that sent the command to the diagram again,
            // the two would call each other without end.
            if (message == WM_COMMAND) doc.OnCommand(static_cast<UINT>(w));
            return LRESULT{0};
          })) {}
    void OnUpdate(CCmdTarget*, LPARAM, void*) override {}
    std::string_view GetViewClassName() const override { return kTableViewClass; }
    CWndRef GetWndRef() const override { return CWndRef(receiver_); }

   private:
    std::shared_ptr<pelmaris::core::MessageReceiver> receiver_;
  } diagram(doc, arrivals);
  doc.AddView(&diagram);
  EXPECT_TRUE(doc.OnCommand(ID_NEW_RELATIONSHIP));
  EXPECT_TRUE(doc.OnCommand(ID_FILTER_CRITERIA_MANAGER));
  // One arrival for each of the two commands: the returned command was not sent a second time.
  EXPECT_EQ(arrivals, 2);
}

TEST(ShellCommands, SettingThePathTellsTheViews) {
  Project p;
  p.doc.SetPathName(u"/projects/Sales.cubproj", false);
  // The title is the file name without its folder and extension.
  EXPECT_EQ(p.doc.GetTitle(), u"Sales");
  EXPECT_EQ(p.diagram.updates, (std::vector<std::pair<CCmdTarget*, LPARAM>>{{nullptr, HINT_PATH_CHANGED}}));
}

TEST(ShellCommands, Finders) {
  Project p;
  // A real dimension without a name that has a Year level, so the null result for "[].[Year]"
  // below is a refusal of the empty name and not just a failed search.
  CDimension* empty_name = AddDimension(p.doc, u"");
  AddLevel(*empty_name, u"Year", nullptr, {});
  EXPECT_EQ(p.doc.ClassifyItem(p.time), 1);
  EXPECT_EQ(p.doc.ClassifyItem(p.year), 2);
  EXPECT_EQ(p.doc.ClassifyItem(p.units), 3);
  EXPECT_EQ(p.doc.ClassifyItem(p.sales), 4);
  // 4 is the answer for whatever is not a dimension, level or measure, a null pointer included.
  EXPECT_EQ(p.doc.ClassifyItem(nullptr), 4);

  EXPECT_EQ(p.doc.FindTableByName(u"Sales"), p.sales);
  EXPECT_EQ(p.doc.FindTableByName(u"sales"), nullptr);  // exact
  EXPECT_EQ(p.doc.FindDimension(u"Time"), p.time);
  EXPECT_EQ(p.doc.FindDimension(u"time"), nullptr);

  // Only the bracketed form with exact case and both closing brackets finds the level. Plain
  // names, a missing bracket and an unknown dimension give null.
  const std::pair<const char16_t*, CLevel*> levels[] = {
      {u"[Time].[Year]", p.year}, {u"[].[Year]", nullptr},       {u"Time.Year", nullptr},
      {u"[Time].[year]", nullptr}, {u"[Time].[Year", nullptr},   {u"[Nope].[Year]", nullptr},
      {u"", nullptr},
  };
  for (const auto& [text, level] : levels) {
    SCOPED_TRACE(CString(text).ToUtf8());
    EXPECT_EQ(p.doc.FindLevelByUniqueName(text), level);
  }
}

TEST(ShellCommands, AProjectHoldingAPasswordIsSavedPrivate) {
  TempFolder folder;
  struct Case {
    const char16_t* connection;
    unsigned mode;
  };
  // The password key is recognised as PWD or password, in any case shown here and with spaces
  // around it. Such a project is readable by its owner alone.
  const Case cases[] = {
      {u"Provider=MSDASQL;DSN=test", 0644},
      {u"Driver={PostgreSQL Unicode};Server=db;UID=me;PWD=secret", 0600},
      {u"Provider=SQLOLEDB;User ID=me; password =secret;", 0600},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.connection).ToUtf8());
    Project p;
    p.sales->m_strConnectionString = test.connection;
    const CString path = folder.File("project.cubproj");
    // Rewriting an existing file keeps its mode, so the file of the previous case must go first.
    std::filesystem::remove(path.ToUtf8());
    // A fixed mask makes the expected mode independent of the environment: 0666 without 022 is
    // 0644. The old mask is restored before the assertion, which could leave the test early.
    const mode_t old_mask = ::umask(022);
    const bool saved = p.doc.OnSaveDocument(path);
    ::umask(old_mask);
    ASSERT_TRUE(saved);
    struct stat status {};
    ASSERT_EQ(::stat(path.ToUtf8().c_str(), &status), 0);
    // Drops the file type bits and keeps the permissions.
    EXPECT_EQ(status.st_mode & 0777, test.mode);
    CTarnwickDoc reopened;
    EXPECT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(reopened.m_arrQueries.GetSize(), 2);
  }
}

TEST(QueriesMenu, EveryQueryGetsAnIdThatSelectsIt) {
  Project p;
  // Adds 23 queries to the project's two, enough to run past the first range of menu ids.
  for (int query_idx = 2; query_idx < 25; ++query_idx) AddQuery(p.doc, u"Q");
  const auto items = BuildQueriesMenu(p.doc);
  // The 25 queries are followed by a separator and five commands.
  ASSERT_EQ(items.size(), 25u + 6u);
  EXPECT_EQ(items[0].id, 33030u);
  // A single ampersand in a menu text marks the access key, so it is doubled to appear as itself.
  EXPECT_EQ(items[0].text, u"Sales && Costs");
  // The first range runs from 33030 to 33050 and covers the queries 0 to 20. Query 21 starts the
  // second range, so query 24 has its first id plus 3.
  EXPECT_EQ(items[20].id, 33050u);
  EXPECT_EQ(items[21].id, ID_SELECT_MORE_QUERIES_FIRST);  // not 33051 to 33054, the query commands
  EXPECT_EQ(items[24].id, ID_SELECT_MORE_QUERIES_FIRST + 3);
  EXPECT_EQ(items[25].id, 0u);
  EXPECT_EQ(items[26].id, ID_ADD_QUERY);
  EXPECT_EQ(items.back().id, ID_RENAME_QUERY);

  int button_refreshes = 0;
  p.doc.m_fnUpdateCurrentQueryButton = [&button_refreshes] { ++button_refreshes; };
  CCmdTarget frame;
  // Entry 23 lies in the second range, two after its first id, and must lead back to query 23.
  SelectQuery(p.doc, items[23].id, &frame);
  EXPECT_EQ(p.doc.m_nCurrentQuery, 23);
  EXPECT_EQ(button_refreshes, 1);
  EXPECT_TRUE(p.doc.IsModified());
  // The frame is passed on as the sender of the update.
  EXPECT_EQ(p.tree.updates.back(), (std::pair<CCmdTarget*, LPARAM>{&frame, HINT_NEW_CURRENT_QUERY}));

  for (const auto& [id, check] : {std::pair{items[23].id, 1}, std::pair{items[0].id, 0}}) {
    RecordedCmdUI ui(id);
    UpdateSelectQuery(p.doc, ui);
    EXPECT_EQ(ui.check, check);
  }
  // Would be query 121 of 25, so the selection stays as it was.
  SelectQuery(p.doc, ID_SELECT_MORE_QUERIES_FIRST + 100, &frame);  // no such query
  EXPECT_EQ(p.doc.m_nCurrentQuery, 23);
}

}  // namespace

namespace {

// A refresh that cannot reach the database offers the connection's properties at once.
TEST(ShellCommands, RefreshThatCannotConnectOffersTheDatabaseProperties) {
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  auto& dialogs = pelmaris::core::GetHeadlessModalRunner();
  Project p;
  p.sales->m_strConnectionString = u"Driver={No Such Driver};Database=nowhere;";
  ui.ClearMessages();
  // The runner is shared between tests; a leftover answer would be used for the dialog expected
  // here.
  dialogs.Clear();
  CString shown_connection;
  dialogs.QueueAnswer(IDCANCEL, [&shown_connection](CDialogLogic& logic) {
    // The cast to a reference throws if a dialog of another type opens.
    shown_connection = dynamic_cast<CDatabaseDlg&>(logic).m_strConnection;
  });
  p.doc.RefreshTableDefinitions();
  ASSERT_EQ(ui.GetMessages().size(), 1u);
  // Compares only the first sentence, 34 characters long, and leaves open what follows it.
  EXPECT_EQ(ui.GetMessages()[0].text.Left(34), u"Could not connect to the database.");
  EXPECT_EQ(dialogs.GetShownDialogs(), std::vector<UINT>{IDD_DATABASE});
  EXPECT_EQ(shown_connection, p.sales->m_strConnectionString);
  // The properties dialog was cancelled, so the project must not count as changed.
  EXPECT_FALSE(p.doc.IsModified());
  dialogs.Clear();
}

}  // namespace
