#pragma once
// Styles: the style-only properties of a dashboard or report saved under a name in the
// styles folder (one subfolder per report type), and applied to another item of that type.
#include "dashboard/engine/PropertyArray.h"
#include "platform/core/collections.h"

// <styles folder>/<text of the item's report type>, created when missing.
CString GetStyleFolderFor(const CPropertyArray& item);
// The empty name is a style's name too (its file is ".dashboardstyle"); false for names that
// could reach outside the folder ("/", "\", "..", control characters).
bool IsValidStyleName(const CString& name);
// What a name that IsValidStyleName refuses shows.
inline constexpr const char16_t* kInvalidStyleNameMessage = u"Please enter a valid style name.";
// How every style file's name ends.
inline constexpr char16_t kStyleEnding[] = u".dashboardstyle";
// <folder>/<name>.dashboardstyle.
CString StyleFilePath(const CString& folder, const CString& name);
// Every style save: refuses a name IsValidStyleName refuses, else writes the item's style-only
// properties to StyleFilePath, replacing a file there. False, with a message shown, when
// nothing was written.
bool SaveStyle(CPropertyArray& item, const CString& folder, const CString& name);
// Applies the style file mapped to the command id; the item is unchanged unless the whole
// file was read. The caller refreshes the views and renders.
bool ApplyStyle(CPropertyArray& item, int commandId, const CMapStringToString& styleCommandMap);
