/*
 * Builds the Apply Style menu together with the map that turns a chosen command id back into a
 * style file. The shown item's report type picks the folder, its files get consecutive ids, and
 * the map is keyed by those ids as decimal text. Menu and map therefore match only when they are
 * refilled together.
 */
#include "dashboard/shell/ApplyStyleMenu.h"

#include <utility>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/StyleFiles.h"

namespace {
constexpr const char16_t* kNoStyleText = u"<no style available>";
}  // namespace

std::vector<StyleMenuItem> ListStyleMenuItems(const CString& folder) {
  std::vector<StyleMenuItem> items;
  UINT id = ID_APPLY_STYLE_FIRST;
  for (StyleFile& style : ListStyleFiles(folder)) {
    if (id > ID_APPLY_STYLE_LAST) break;
    items.push_back({id++, std::move(style.name), std::move(style.path)});
  }
  return items;
}

CString ApplyStyleFolder(const CDashboardDoc& document) {
  const CString folder = GetStylesFolder();
  if (!document.m_pShownItem) return folder;
  return folder + u"/" + LoadDashboardString(static_cast<unsigned>(document.m_pShownItem->GetInt(IDS_REPORT_TYPE)));
}

std::vector<StyleMenuItem> BuildApplyStyleMenu(const CDashboardDoc* document, CMapStringToString& styleCommandMap) {
  // Emptied before the document check, so ids from an earlier menu cannot still lead to files.
  styleCommandMap.RemoveAll();
  if (!document) return {};
  std::vector<StyleMenuItem> items = ListStyleMenuItems(ApplyStyleFolder(*document));
  for (const StyleMenuItem& item : items) {
    CString key;
    key.Format(u"%d", static_cast<int>(item.id));
    styleCommandMap.SetAt(key, item.path);
  }
  // Added after the map is filled, so the placeholder's id leads to no file.
  if (items.empty()) items.push_back({ID_NO_STYLE_AVAILABLE, kNoStyleText, {}});
  return items;
}
