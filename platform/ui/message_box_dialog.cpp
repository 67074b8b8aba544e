#include "platform/ui/message_box_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/ui/title_bar_width.h"
#include "platform/ui/wrapped_text.h"

namespace pelmaris::ui {
namespace {

// A text taller than this part of the screen scrolls, in an area of that height: with the
// box's icon row and buttons around it, the box keeps well within the screen.
constexpr int kScreenPartForText = 3;

wxRect ScreenArea(const wxWindow* window) {
  const int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

}  // namespace

struct MessageBoxDialog::Layout {
  wxString label;     // the text broken into lines, when it shows whole
  wxString scrolled;  // else the text as given, for the scrolled area to wrap
  wxSize scrolled_size;
};

// In the font the box shows its text in.
MessageBoxDialog::Layout MessageBoxDialog::LayOut(const wxString& text, const wxWindow* parent) {
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const int width = MessageLineWidth(dc);
  const int most = ScreenArea(parent).height / kScreenPartForText;
  const wxString wrapped = WrapText(dc, text, width);
  if (dc.GetMultiLineTextExtent(wrapped).y <= most) return {wrapped, {}, {}};
  wxString whole = text;
  whole.Replace("\r\n", "\n");
  // Room for the scroll bar and the area's own margins beside the lines.
  const int beside = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) + 2 * dc.GetCharWidth();
  return {{}, whole, wxSize(width + std::max(beside, 0), most)};
}

MessageBoxDialog::MessageBoxDialog(wxWindow* parent, const wxString& text, const wxString& title, long style)
    : MessageBoxDialog(parent, LayOut(text, parent), title, style) {}

MessageBoxDialog::MessageBoxDialog(wxWindow* parent, const Layout& layout, const wxString& title, long style)
    : wxGenericMessageDialog(parent, layout.label, title, style),
      scrolled_text_(layout.scrolled),
      scrolled_size_(layout.scrolled_size) {}

// The base lays the box out when it is first shown; the size it picks (half as wide again as
// it is tall, at least) is kept only within the screen.
int MessageBoxDialog::ShowModal() {
  if (!created_) {
    created_ = true;
    DoCreateMsgdialog();
    MakeCancelDefault();
    KeepWithinScreen();
  }
  return wxMessageDialogBase::ShowModal();
}

// Called while the box lays itself out: a spacer as wide as the title bar needs.
void MessageBoxDialog::AddMessageDialogCheckBox(wxSizer* sizer) {
  const int most = ScreenArea(GetParent()).width * 9 / 10;
  sizer->Add(std::min(TitleBarWidth(*this, GetTitle()), most), 0);
}

// Called after the base placed its icon and text in its first row: a text too long to show
// whole takes the text's place there, in a read-only area that scrolls.
void MessageBoxDialog::AddMessageDialogDetails(wxSizer* sizer) {
  if (scrolled_text_.empty()) return;
  wxSizer* text_sizer = sizer;
  const wxSizerItem* row = sizer->GetItem(static_cast<size_t>(0));
  if (row && row->GetSizer() && !row->GetSizer()->GetChildren().empty()) {
    const wxSizerItem* last = row->GetSizer()->GetChildren().back();
    if (last->GetSizer()) text_sizer = last->GetSizer();
  }
  if (text_sizer != sizer) text_sizer->Clear(true);  // the base's empty label
  auto* area = new wxTextCtrl(this, wxID_ANY, scrolled_text_, wxDefaultPosition, scrolled_size_,
                              wxTE_MULTILINE | wxTE_READONLY);
  area->SetMinSize(scrolled_size_);
  text_sizer->Add(area, 0, wxEXPAND);
}

// The base's buttons take no Cancel default: Return would press OK or Yes instead.
void MessageBoxDialog::MakeCancelDefault() {
  if (!(GetMessageDialogStyle() & wxCANCEL_DEFAULT)) return;
  auto* cancel = dynamic_cast<wxButton*>(FindWindow(wxID_CANCEL));
  if (!cancel) return;
  cancel->SetDefault();
  cancel->SetFocus();
}

void MessageBoxDialog::KeepWithinScreen() {
  const wxRect area = ScreenArea(this);
  if (area.Contains(GetRect())) return;
  wxRect rect = GetRect();
  rect.width = std::min(rect.width, area.width);
  rect.height = std::min(rect.height, area.height);
  rect.x = std::clamp(rect.x, area.x, area.x + area.width - rect.width);
  rect.y = std::clamp(rect.y, area.y, area.y + area.height - rect.height);
  wxSize least = GetMinSize();
  least.DecTo(rect.GetSize());
  SetMinSize(least);
  SetSize(rect);
}

}  // namespace pelmaris::ui
