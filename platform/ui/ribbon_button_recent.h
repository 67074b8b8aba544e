#pragma once
// The ribbon's recent-files button: its drop-down lists the application's recent files by
// full path (commands 57616 + i), rebuilt each time it opens. With no recent file the menu
// shows the placeholder text, disabled.
#include "platform/core/recent_file_list.h"
#include "platform/ui/ribbon_bar.h"

namespace pelmaris::ui {

class CMFCRibbonButtonRecent {
 public:
  // The menu's placeholder item: its id and text ("Recent Projects").
  CMFCRibbonButtonRecent(wxString label, int id, RibbonImage image, int placeholder_id, wxString placeholder_text);

  // A drop-down button over the application's recent-file list.
  RibbonButtonSpec ToSpec(wxString help = wxString()) const;

  // Fills the menu from list (null: no list).
  void BuildMenu(wxMenu& menu, const CRecentFileList* list) const;

 private:
  wxString label_;
  int id_;
  RibbonImage image_;
  int placeholder_id_;
  wxString placeholder_text_;
};

}  // namespace pelmaris::ui
