/*
 * Checks the links of the contents pane in two stages: ParseContentsLink turns a URL into a kind
 * with a command or names, and RunContentsLink acts on the parsed link. The first two tests need
 * only URL text. The third builds a small document with recording views and compares the messages
 * that arrive once the queue is pumped.
 */
#include "designer/shell/ContentsLink.h"

#include <gtest/gtest.h>

#include "designer/shell/tests/shell_test_support.h"

namespace {

using LinkKind = ContentsLinkKind;

TEST(ContentsLink, ParsesTilesAndPreviewLinks) {
  struct Case {
    const char16_t* url;
    LinkKind kind;
    UINT command;
  };
  // Several tiles share one command: excel and textfiles both open text files, and databases such
  // as Teradata, Firebird and SQLite go to ODBC. The links that give None show that the match is
  // on the whole last segment: neither "odbc.html" nor "other" after "odbc.htm/" counts.
  const Case cases[] = {
      {u"res://tarnwick/sqlserver.htm", LinkKind::Command, ID_LINK_SQLSERVER},
      {u"res://tarnwick/ORACLE.HTM", LinkKind::Command, ID_LINK_ORACLE},
      {u"mysql.htm", LinkKind::Command, ID_LINK_MYSQL},
      {u"res://tarnwick/postgresql.htm", LinkKind::Command, ID_LINK_POSTGRESQL},
      {u"res://tarnwick/excel.htm", LinkKind::Command, ID_LINK_TEXT_FILES},
      {u"res://tarnwick/textfiles.htm", LinkKind::Command, ID_LINK_TEXT_FILES},
      {u"res://tarnwick/access.htm", LinkKind::Command, ID_LINK_ACCESS},
      {u"res://tarnwick/odbc.htm", LinkKind::Command, ID_LINK_ODBC},
      {u"res://tarnwick/oledb.htm", LinkKind::Command, ID_LINK_OLEDB},
      {u"res://tarnwick/SybaseADS.htm", LinkKind::Command, ID_LINK_ODBC},
      {u"res://tarnwick/teradata.htm", LinkKind::Command, ID_LINK_ODBC},
      {u"res://tarnwick/a/b/c/firebird.htm", LinkKind::Command, ID_LINK_ODBC},  // the last segment decides
      {u"res://tarnwick/sqlite.htm#anything", LinkKind::Command, ID_LINK_ODBC},
      {u"res://tarnwick/refreshtable.htm", LinkKind::RefreshTable, 0},
      {u"res://tarnwick/BuildCube.htm", LinkKind::BuildCube, 0},
      {u"res://tarnwick/hidepreview.htm", LinkKind::HidePreview, 0},
      {u"res://tarnwick/showpreview.htm", LinkKind::ShowPreview, 0},
      {u"res://tarnwick/refreshcube.htm", LinkKind::RefreshCube, 0},
      {u"res://tarnwick/sqlquery.htm", LinkKind::SqlQuery, 0},
      {u"res://tarnwick/sql%71uery.htm", LinkKind::SqlQuery, 0},  // decoded before it is judged
      {u"res://tarnwick/TUTORIAL.HTM", LinkKind::None, 0},
      {u"https://example.org/odbc.html", LinkKind::None, 0},
      {u"res://tarnwick/odbc.htm/other", LinkKind::None, 0},
      {u"", LinkKind::None, 0},
  };
  for (const Case& test : cases) {
    // Names the failing URL, since the checks in the loop look the same for each row.
    SCOPED_TRACE(CString(test.url).ToUtf8());
    const ContentsLink link = ParseContentsLink(test.url);
    EXPECT_EQ(link.kind, test.kind);
    EXPECT_EQ(link.command, test.command);
  }
}

// Parameters must be split at the raw & and = before the values are decoded. "A%26field%3Db" is
// one table name, "A&field=b"; decoded first, it would look like a second field parameter.
TEST(ContentsLink, ObjectLinksKeepEncodedNamesWhole) {
  struct Case {
    const char16_t* url;
    LinkKind kind;
    const char16_t* first;
    const char16_t* second;
  };
  // Escapes are read as UTF-8 bytes, so %C3%A9 is one letter, and the incomplete "%2" stays as
  // written. An empty value is still a link ("DIM=" gives a Dimension with no name), while a
  // missing parameter makes the kind None.
  const Case cases[] = {
      {u"res://tarnwick/FIELD.HTM#table=Sales&field=Unit%20Sales", LinkKind::Field, u"Sales", u"Unit Sales"},
      {u"res://tarnwick/field.htm#TABLE=Sales&Field=Amount", LinkKind::Field, u"Sales", u"Amount"},
      {u"res://tarnwick/FIELD.HTM#table=A%26field%3Db&field=c%2Fd%23e%25f", LinkKind::Field, u"A&field=b", u"c/d#e%f"},
      {u"res://tarnwick/FIELD.HTM#table=%C3%A9t%C3%A9&field=x%2", LinkKind::Field, u"\u00e9t\u00e9", u"x%2"},
      {u"res://tarnwick/DIMENSION.HTM#dim=Time%2FFiscal", LinkKind::Dimension, u"Time/Fiscal", u""},
      {u"res://tarnwick/dimension.htm#DIM=", LinkKind::Dimension, u"", u""},
      {u"res://tarnwick/LEVEL.HTM#dim=Time&level=Q%26A", LinkKind::Level, u"Time", u"Q&A"},
      {u"res://tarnwick/MEASURE.HTM#m=Unit%20Sales%20%28Sum%29", LinkKind::Measure, u"Unit Sales (Sum)", u""},
      {u"res://tarnwick/FIELD.HTM#table=Sales", LinkKind::None, u"", u""},
      {u"res://tarnwick/LEVEL.HTM#level=Year", LinkKind::None, u"", u""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.url).ToUtf8());
    const ContentsLink link = ParseContentsLink(test.url);
    EXPECT_EQ(link.kind, test.kind);
    EXPECT_EQ(link.first, test.first);
    EXPECT_EQ(link.second, test.second);
  }
}

TEST(ContentsLink, RunningALinkPostsWhatThePaneDoes) {
  CTarnwickDoc doc;
  CQuery* query = AddQuery(doc, u"Query1");
  doc.m_nCurrentQuery = 0;
  CDimension* time = AddDimension(doc, u"Time/Fiscal");
  CLevel* quarter = AddLevel(*time, u"Q&A", nullptr, {});
  CMeasure* units = AddMeasure(doc, u"Units (net)", u"Sum", query, u"");
  std::vector<RecordedMessage> messages;
  RecordingView tree(kProjectViewClass, &messages);
  RecordingView main_window("CMainFrame", &messages);
  RecordingView contents(kContentsViewClass, &messages);
  // Only the tree is added to the document, which finds it by its view class. The main window and
  // the contents pane are reached through targets.
  doc.AddView(&tree);
  const ContentsLinkTargets targets{main_window.GetWndRef(), contents.GetWndRef()};
  // Drops whatever is still queued, so that only messages from the links below are counted.
  pelmaris::core::GetHeadlessMessageLoop().Clear();

  struct Case {
    const char16_t* url;
    bool ours;
    std::vector<RecordedMessage> posted;
  };
  // An edit message carries the address of the model object, so a match proves that the decoded
  // name led to the right one.
  const auto item = [](const void* object) { return reinterpret_cast<WPARAM>(object); };
  const Case cases[] = {
      {u"res://tarnwick/sybaseads.htm", true, {{"CMainFrame", WM_COMMAND, ID_LINK_ODBC, 0}}},
      {u"res://tarnwick/refreshtable.htm", true, {{kContentsViewClass, WM_UPDATE_PREVIEW, kPreviewTable, kPreviewForce}}},
      {u"res://tarnwick/refreshcube.htm", true, {{kContentsViewClass, WM_UPDATE_PREVIEW, kPreviewCube, kPreviewForce}}},
      {u"res://tarnwick/buildcube.htm", true, {{kContentsViewClass, WM_COMMAND, ID_BUILD_CUBE, 0}}},
      {u"res://tarnwick/DIMENSION.HTM#dim=Time%2FFiscal", true,
       {{kProjectViewClass, WM_EDIT_PROJECT_ITEM, item(time), 0}}},
      {u"res://tarnwick/LEVEL.HTM#dim=Time%2FFiscal&level=Q%26A", true,
       {{kProjectViewClass, WM_EDIT_PROJECT_ITEM, item(quarter), 0}}},
      {u"res://tarnwick/MEASURE.HTM#m=Units%20(net)", true, {{kProjectViewClass, WM_EDIT_PROJECT_ITEM, item(units), 0}}},
      {u"res://tarnwick/LEVEL.HTM#dim=Time&level=Q%26A", true, {}},  // gone: cancelled, nothing happens
      {u"res://tarnwick/TUTORIAL.HTM", false, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.url).ToUtf8());
    messages.clear();
    // True means that the link was one of ours, even if nothing came of it. The dimension "Time"
    // does not exist here, only "Time/Fiscal", so that link returns true and posts nothing; the
    // tutorial page returns false.
    EXPECT_EQ(RunContentsLink(doc, ParseContentsLink(test.url), targets), test.ours);
    EXPECT_TRUE(messages.empty());  // posted, not sent
    PumpPosted();
    EXPECT_EQ(messages, test.posted);
  }

  messages.clear();
  // The flag changes during the call, before the queue is pumped. The two links together leave two
  // messages.
  EXPECT_TRUE(RunContentsLink(doc, ParseContentsLink(u"hidepreview.htm"), targets));
  EXPECT_FALSE(doc.m_bShowPreview);
  EXPECT_TRUE(RunContentsLink(doc, ParseContentsLink(u"SHOWPREVIEW.HTM"), targets));
  EXPECT_TRUE(doc.m_bShowPreview);
  PumpPosted();
  EXPECT_EQ(messages.size(), 2u);
}

}  // namespace
