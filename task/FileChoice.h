#pragma once
// What the task program's dialogs ask a file dialog for; the program's services show it.
#include "platform/core/cstring.h"

class CTaskServices;

struct FileChoice {
  bool open = true;       // false: a name to save
  bool multiple = false;  // open only
  CString filter;         // "Text (*.txt)|*.txt|All files (*.*)|*.*||"
  CString initial;        // the current path (or a folder to start in)
  CString default_extension;
};

// An existing file to open, or a name to save, with this filter.
FileChoice OpenChoice(const CString& filter, bool multiple = false);
FileChoice SaveChoice(const CString& filter, const CString& default_extension);

// Offers member as the start; after OK the chosen path replaces it. False on Cancel.
bool BrowseInto(const CTaskServices& services, CString& member, FileChoice choice);

inline constexpr char16_t kCubeProjectFilter[] = u"Pelmaris projects (*.cubproj)|*.cubproj|All files (*.*)|*.*||";
inline constexpr char16_t kDashboardFilter[] =
    u"Pelmaris Dashboard Projects (*.dashboard)|*.dashboard|All files (*.*)|*.*||";
inline constexpr char16_t kHtmlFilter[] = u"HTML files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*||";
inline constexpr char16_t kWorkbookFilter[] = u"Excel files (*.xls; *.xlsx)|*.xls;*.xlsx|All files (*.*)|*.*||";
