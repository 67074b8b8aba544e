#pragma once
// Command ids and window messages of the designer's shell (the design's resource numbers).
#include "designer/model/ViewHints.h"  // the views' update hints
#include "platform/core/window_types.h"

// Queries and the model.
constexpr UINT ID_CURRENT_QUERY = 32777;
constexpr UINT ID_BUILD_CUBE = 32788;
constexpr UINT ID_NEW_DIMENSION = 32821;
constexpr UINT ID_NEW_MEASURE = 32822;
constexpr UINT ID_NEW_LEVEL = 32823;
constexpr UINT ID_NEW_CALCULATED_MEMBER = 32832;
constexpr UINT ID_NEW_RELATIONSHIP = 32874;
constexpr UINT ID_FILTER_CRITERIA_MANAGER = 32903;
constexpr UINT ID_ADD_QUERY = 33052;
constexpr UINT ID_REMOVE_QUERY = 33053;
constexpr UINT ID_RENAME_QUERY = 33054;
constexpr UINT ID_COPY_QUERY = 33118;
constexpr UINT ID_OPEN_CONTAINING_FOLDER = 33122;
// Tools and help.
constexpr UINT ID_LAUNCH_READER = 33081;
constexpr UINT ID_LAUNCH_DASHBOARD = 33134;
constexpr UINT ID_LAUNCH_TASKS = 33083;
// The outside MDX viewer and "Open Cube": no button or menu of the designer carries them.
constexpr UINT ID_LAUNCH_VEXMORA = 33088;
constexpr UINT ID_OPEN_CUBE = 32852;
constexpr UINT ID_SCHEDULE_REBUILD = 32849;
constexpr UINT ID_OPEN_SCHEDULED_TASKS = 32850;
constexpr UINT ID_HELP_ONLINE = 33068;
constexpr UINT ID_TECHNICAL_SUPPORT = 33082;
// The "Current Query" drop-down (data-source commands).
constexpr UINT ID_ADD_MORE_TABLES = 32980;
constexpr UINT ID_ADD_MORE_FILES = 33006;
constexpr UINT ID_DATABASE_PROPERTIES = 33101;
constexpr UINT ID_REFRESH_TABLE_DEFINITIONS = 33115;
constexpr UINT ID_RENAME_TABLES = 33119;

// Editing, and the diagram's next table (the frame's keys).
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_SELECT_NEXT_TABLE = 32772;

// The Queries menu: the design's block holds the first 21 queries; the queries after them
// take ids from a block nothing else uses.
constexpr UINT ID_SELECT_QUERY_FIRST = 33030;
constexpr UINT ID_SELECT_QUERY_LAST = 33050;
constexpr UINT ID_SELECT_MORE_QUERIES_FIRST = 37000;
constexpr UINT ID_SELECT_MORE_QUERIES_LAST = 37999;

// Data-source links of the start page.
constexpr UINT ID_LINK_ACCESS = 32791;
constexpr UINT ID_LINK_EXCEL = 32795;
constexpr UINT ID_LINK_ORACLE = 32905;
constexpr UINT ID_LINK_SQLSERVER = 32906;
constexpr UINT ID_LINK_MYSQL = 32907;
constexpr UINT ID_LINK_POSTGRESQL = 32908;
constexpr UINT ID_LINK_ODBC = 32997;
constexpr UINT ID_LINK_TEXT_FILES = 33005;
constexpr UINT ID_LINK_OLEDB = 33105;

// Window messages between the designer's views.
constexpr UINT WM_TREE_CONTEXT_MENU = 0x401;
constexpr UINT WM_ADD_DIMENSION_FROM_FIELD = 0x407;
constexpr UINT WM_ADD_LEVEL_FROM_FIELD = 0x408;
constexpr UINT WM_ADD_MEASURE_FROM_FIELD = 0x409;
constexpr UINT WM_ADD_LEVEL_PROPERTY_FROM_FIELD = 0x40A;
constexpr UINT WM_ADD_CALCULATED_MEMBER = 0x40B;
constexpr UINT WM_UPDATE_PREVIEW = 0x40C;
// WM_UPDATE_PREVIEW's wParam: what the contents pane shows.
constexpr WPARAM kPreviewCube = 0;
constexpr WPARAM kPreviewTable = 1;  // the current query's selected table
constexpr WPARAM kPreviewReset = static_cast<WPARAM>(-1);  // the start page, or a blank pane over a diagram
// Its lParam: whether a preview of unchanged input runs again.
constexpr LPARAM kPreviewIfChanged = 0;
constexpr LPARAM kPreviewForce = -1;
constexpr UINT WM_EDIT_PROJECT_ITEM = 0x40D;
constexpr UINT WM_ADD_FILTER_ON_FIELD = 0x40E;
constexpr UINT WM_ADD_TRANSFORMED_FIELD = 0x40F;

// The views' class names, by which the document finds them.
inline constexpr const char* kProjectViewClass = "CProjectView";
inline constexpr const char* kTableViewClass = "CTableView";
inline constexpr const char* kContentsViewClass = "CContentsView";
