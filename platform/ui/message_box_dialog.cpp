#include "platform/ui/message_box_dialog.h"

#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "platform/ui/title_bar_width.h"
#include "platform/ui/wrapped_text.h"

namespace pelmaris::ui {
namespace {

// The text broken into lines that keep the box within the screen, in the font the box shows it in.
wxString BoxText(const wxString& text) {
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  return WrapText(dc, text, MessageLineWidth(dc));
}

}  // namespace

MessageBoxDialog::MessageBoxDialog(wxWindow* parent, const wxString& text, const wxString& title, long style)
    : wxGenericMessageDialog(parent, BoxText(text), title, style) {}

// Called while the box lays itself out: a spacer as wide as the title bar needs.
void MessageBoxDialog::AddMessageDialogCheckBox(wxSizer* sizer) { sizer->Add(TitleBarWidth(*this, GetTitle()), 0); }

}  // namespace pelmaris::ui
