#pragma once
// The splitter of the browser's window: the result view on the left, the field list on the
// right. The field list keeps its width through every size the window is given, the window
// manager's first sizing included; only the user's drag of the sash changes it.
#include "platform/ui/hideable_splitter.h"

class FieldListSplitter : public pelmaris::ui::HideableSplitter {
 public:
  FieldListSplitter(wxWindow* parent, int field_list_width);

  int GetFieldListWidth() const { return field_list_width_; }

 private:
  void OnSize(wxSizeEvent& event);
  void OnSashDragged(wxSplitterEvent& event);
  // Places the sash so that the right pane has the field list's width (as much as fits).
  void KeepFieldListWidth();

  int field_list_width_;

  wxDECLARE_EVENT_TABLE();
};
