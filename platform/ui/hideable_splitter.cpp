#include "platform/ui/hideable_splitter.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace pelmaris::ui {
namespace {

// wxSplitterWindow takes its bar width from the renderer; this one answers 6 pixels and no
// border for our splitters and leaves every other window to the native renderer.
class FlatSashRenderer : public wxDelegateRendererNative {
 public:
  wxSplitterRenderParams GetSplitterParams(const wxWindow* win) override {
    if (dynamic_cast<const HideableSplitter*>(win)) return wxSplitterRenderParams(HideableSplitter::kSashSize, 0, false);
    return wxDelegateRendererNative::GetSplitterParams(win);
  }
};

void InstallFlatSashRenderer() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // wx sets up its renderer on the first Get() and would then drop one set before it.
  wxRendererNative::Get();
  delete wxRendererNative::Set(new FlatSashRenderer);
}

}  // namespace

HideableSplitter::HideableSplitter(wxWindow* parent, wxWindowID id)
    : wxSplitterWindow() {
  InstallFlatSashRenderer();
  Create(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_NOBORDER);
  SetMinimumPaneSize(1);
}

void HideableSplitter::DrawSash(wxDC& dc) {
  if (!IsSplit() || IsSashInvisible()) return;
  const wxSize client = GetClientSize();
  const int position = GetSashPosition();
  wxRect bar = GetSplitMode() == wxSPLIT_VERTICAL ? wxRect(position, 0, kSashSize, client.y)
                                                        : wxRect(0, position, client.x, kSashSize);
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(bar);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.DrawRectangle(bar);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawRectangle(bar.Deflate(1));
}

void HideableSplitter::HideBottomPane() { HidePane(false); }
void HideableSplitter::HideTopPane() { HidePane(true); }
void HideableSplitter::ShowBottomPane() { ShowPane(false); }
void HideableSplitter::ShowTopPane() { ShowPane(true); }

void HideableSplitter::HidePane(bool top) {
  if (top_hidden_ || bottom_hidden_ || !IsSplit()) return;
  top_ = GetWindow1();
  bottom_ = GetWindow2();
  (top ? top_hidden_ : bottom_hidden_) = true;
  Unsplit(top ? top_ : bottom_);  // hides the window and keeps it
}

void HideableSplitter::ShowPane(bool top) {
  if (!(top ? top_hidden_ : bottom_hidden_)) return;
  wxWindow* visible = top ? bottom_ : top_;
  const int visible_height = visible->GetSize().y;
  top_hidden_ = false;
  bottom_hidden_ = false;
  (top ? top_ : bottom_)->Show();
  SplitHorizontally(top_, bottom_, visible_height / 2);
}

}  // namespace pelmaris::ui
