#pragma once
// The file dialogs the task program's dialogs open. The window layer installs the chooser;
// without one (headless) every choice is cancelled.
#include <functional>
#include <vector>

#include "platform/core/cstring.h"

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

using FileChooser = std::function<std::vector<CString>(const FileChoice&)>;
void SetFileChooser(FileChooser chooser);
// The chosen paths; empty when cancelled.
std::vector<CString> ChooseFiles(const FileChoice& choice);
// Offers member as the start; after OK the chosen path replaces it. False on Cancel.
bool BrowseInto(CString& member, FileChoice choice);

inline constexpr char16_t kCubeProjectFilter[] = u"Pelmaris projects (*.cubproj)|*.cubproj|All files (*.*)|*.*||";
inline constexpr char16_t kDashboardFilter[] =
    u"Pelmaris Dashboard Projects (*.dashboard)|*.dashboard|All files (*.*)|*.*||";
inline constexpr char16_t kHtmlFilter[] = u"HTML files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*||";
inline constexpr char16_t kWorkbookFilter[] = u"Excel files (*.xls; *.xlsx)|*.xls;*.xlsx|All files (*.*)|*.*||";
