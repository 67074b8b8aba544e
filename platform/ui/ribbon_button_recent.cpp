/*
 * Turns the application's recent-file list into a drop-down button whose menu is filled from the
 * list as it stands at each opening.
 */
#include "platform/ui/ribbon_button_recent.h"

#include <wx/filefn.h>

#include "platform/core/document.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {

CMFCRibbonButtonRecent::CMFCRibbonButtonRecent(wxString label, int id, RibbonImage image, int placeholder_id,
                                               wxString placeholder_text)
    : label_(std::move(label)),
      id_(id),
      image_(std::move(image)),
      placeholder_id_(placeholder_id),
      placeholder_text_(std::move(placeholder_text)) {}

RibbonButtonSpec CMFCRibbonButtonRecent::ToSpec(wxString help) const {
  RibbonButtonSpec spec{label_, id_, image_, RibbonButtonKind::DropDown, std::move(help), nullptr};
  // The callback keeps a pointer to this object, so the object must outlive the returned spec and
  // its copies.
  spec.build_menu = [this](wxMenu& menu) {
    CWinAppEx* app = CWinAppEx::Get();
    BuildMenu(menu, app ? app->GetRecentFileList() : nullptr);
  };
  return spec;
}

void CMFCRibbonButtonRecent::BuildMenu(wxMenu& menu, const CRecentFileList* list) const {
  // A file of the current folder is listed by its name, any other by its full path.
  const CString current_folder = ToCString(wxGetCwd()) + u"/";
  for (int index = 0; list && index < list->GetSize(); ++index) {
    const std::optional<CString> name = list->GetDisplayName(index, current_folder);
    // A skipped entry still uses up its index, so ids keep matching list positions: with entry 1
    // skipped, entries 0 and 2 get ID_FILE_MRU_FILE1 + 0 and + 2.
    if (!name) continue;
    AppendCommand(menu, ID_FILE_MRU_FILE1 + index, EscapeMenuText(ToWx(*name)));
  }
  // Counting menu items rather than list entries brings up the placeholder also when every entry
  // was skipped.
  if (menu.GetMenuItemCount() > 0) return;
  AppendCommand(menu, placeholder_id_, EscapeMenuText(placeholder_text_))->Enable(false);
}

}  // namespace pelmaris::ui
