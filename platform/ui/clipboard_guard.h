#pragma once
// The clipboard, open for one scope and closed on every way out of it. Under GTK, IsSupported
// and GetData wait for the owner's answer in a loop that still runs timers; a use from such a
// timer (or a dialog it shows) finds the clipboard open and is refused, as when another program
// holds it, instead of failing an assertion and closing the clipboard under the waiting caller.
#include <wx/clipbrd.h>

namespace pelmaris::ui {

class ClipboardGuard {
 public:
  ClipboardGuard() : opened_(!wxTheClipboard->IsOpened() && wxTheClipboard->Open()) {}
  ~ClipboardGuard() {
    if (opened_) wxTheClipboard->Close();
  }
  ClipboardGuard(const ClipboardGuard&) = delete;
  ClipboardGuard& operator=(const ClipboardGuard&) = delete;

  explicit operator bool() const { return opened_; }

 private:
  bool opened_;
};

}  // namespace pelmaris::ui
