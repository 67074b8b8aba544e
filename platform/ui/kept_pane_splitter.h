#pragma once
// A splitter that keeps one pane's size through every size the window is given, the window
// manager's first sizings included; the other pane takes each change. Only the user's drag of
// the sash, or the owner, sets another size.
#include "platform/ui/hideable_splitter.h"

namespace pelmaris::ui {

class KeptPaneSplitter : public HideableSplitter {
 public:
  enum class Pane { kFirst, kSecond };

  KeptPaneSplitter(wxWindow* parent, Pane kept, int size);

  int GetKeptSize() const { return kept_size_; }
  // True once the user has dragged the sash or the owner has chosen a size.
  bool IsSizeChosen() const { return size_chosen_; }
  // A size the program works out again for each window size, until one is chosen.
  void KeepSize(int size);
  void ChooseSize(int size);

 private:
  void OnSize(wxSizeEvent& event);
  void OnSashMoved(wxSplitterEvent& event);
  int Room() const;
  void ApplyKeptSize();

  Pane kept_;
  int kept_size_;
  bool size_chosen_ = false;
  bool sizing_ = false;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace pelmaris::ui
