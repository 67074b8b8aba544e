#pragma once
// A splitter with a flat 6-pixel bar whose panes can be hidden and shown again without being
// destroyed. Hiding unsplits (the window stays, hidden); showing splits again with both rows
// at half of the height the visible pane had, whatever the rows were before.
#include <wx/splitter.h>

namespace pelmaris::ui {

class HideableSplitter : public wxSplitterWindow {
 public:
  static constexpr int kSashSize = 6;

  HideableSplitter(wxWindow* parent, wxWindowID id = wxID_ANY);

  // Each does nothing when a pane is hidden already.
  void HideBottomPane();
  void HideTopPane();
  // Each does nothing unless that pane is the hidden one.
  void ShowBottomPane();
  void ShowTopPane();

  bool IsTopHidden() const { return top_hidden_; }
  bool IsBottomHidden() const { return bottom_hidden_; }

 protected:
  void DrawSash(wxDC& dc) override;

 private:
  void HidePane(bool top);
  void ShowPane(bool top);

  bool top_hidden_ = false;
  bool bottom_hidden_ = false;
  wxWindow* top_ = nullptr;  // the panes of the last split, kept while one is hidden
  wxWindow* bottom_ = nullptr;
};

}  // namespace pelmaris::ui
