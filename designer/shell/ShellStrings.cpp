/*
 * Looks up a command's text in a fixed table and splits off its description. Both parts travel in
 * one string, separated by a line break, so an entry without one would be taken as description as
 * a whole.
 */
#include "designer/shell/ShellStrings.h"

#include <map>

#include "designer/shell/ShellIds.h"
#include "platform/core/document.h"

CString LoadCommandString(UINT id) {
  // Built once, on the first call, and shared by later ones. A new command needs an entry here to
  // have a text.
  static const std::map<UINT, const char16_t*> kStrings = {
      {ID_FILE_NEW, u"Creates a new project\nNew"},
      {ID_FILE_OPEN, u"Opens an existing project\nOpen"},
      {ID_FILE_SAVE, u"Saves the project\nSave"},
      {ID_FILE_SAVE_AS, u"Saves the project under a new name\nSave As"},
      {ID_NEW_DIMENSION, u"Adds a dimension to the cube\nNew Dimension"},
      {ID_NEW_LEVEL, u"Adds a level to the selected dimension\nNew Level"},
      {ID_NEW_MEASURE, u"Adds a measure to the cube\nNew Measure"},
      {ID_NEW_CALCULATED_MEMBER, u"Adds a calculated member to the cube\nNew Calculated Member"},
      {ID_BUILD_CUBE, u"Builds the cube\nBuild Cube"},
      {ID_CURRENT_QUERY, u"Shows the current query's data-source commands\nCurrent Query"},
      {ID_NEW_RELATIONSHIP, u"Joins two tables of the current query\nNew Relation"},
      {ID_FILTER_CRITERIA_MANAGER, u"Edits the filters of the current query\nFilter"},
      {ID_LAUNCH_READER, u"Opens the cube in the Reader\nReader"},
      {ID_LAUNCH_DASHBOARD, u"Starts the Dashboard designer\nDashboard"},
      {ID_LAUNCH_TASKS, u"Starts the task scheduler\nTasks"},
      {ID_SCHEDULE_REBUILD, u"Schedule the cube rebuild\nScheduled task"},
      {ID_OPEN_SCHEDULED_TASKS, u"Open the Scheduled Tasks folder\nScheduled Tasks"},
      {ID_HELP_ONLINE, u"Opens the online help\nHelp"},
  };
  const auto found = kStrings.find(id);
  return found == kStrings.end() ? CString() : CString(found->second);
}

CString CommandDescription(UINT id) {
  const CString text = LoadCommandString(id);
  const int line_break = text.Find(u'\n');
  // For ID_FILE_NEW this gives "Creates a new project". An unknown id has an empty text, has no
  // line break and so comes back empty.
  return line_break < 0 ? text : text.Left(line_break);
}
