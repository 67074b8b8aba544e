#pragma once
// Styles: the style-only properties of a dashboard or report saved under a name in the
// styles folder (one subfolder per report type), and applied to another item of that type.
#include "dashboard/engine/PropertyArray.h"
#include "platform/core/collections.h"

// <styles folder>/<text of the item's report type>, created when missing.
CString GetStyleFolderFor(const CPropertyArray& item);
// False for names that could reach outside the folder ("/", "\", "..", control characters).
bool IsValidStyleName(const CString& name);
// Writes <folder>/<name>.dashboardstyle; false with a message shown when it cannot.
bool SaveStyle(CPropertyArray& item, const CString& folder, const CString& name);
// Writes the item's style-only properties to path; false with a message shown when it cannot.
bool WriteStyleFile(CPropertyArray& item, const CString& path);
// Applies the style file mapped to the command id; the item is unchanged unless the whole
// file was read. The caller refreshes the views and renders.
bool ApplyStyle(CPropertyArray& item, int commandId, const CMapStringToString& styleCommandMap);
