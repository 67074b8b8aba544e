// The dashboard program's About box shows the program's own icon, not the stock one.
#include <gtest/gtest.h>

#include <wx/artprov.h>
#include <wx/statbmp.h>

#include "dashboard/shell/ui/AboutDlgWindow.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "platform/ui/testing/gui_test.h"

namespace {

using pelmaris::ui::testing::SamePixels;

TEST(AboutBoxIconTest, ShowsTheProgramsIcon) {
  RegisterAboutWindow();
  wxBitmap shown;
  // The callback is set up before ShowAboutBox opens the box; it copies the picture out while the
  // box exists, then presses OK.
  pelmaris::ui::testing::WhenDialog("About Pelmaris Dashboard", [&](wxDialog* dialog) {
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* picture = dynamic_cast<wxStaticBitmap*>(child)) shown = picture->GetBitmap();
    }
    pelmaris::ui::testing::Screenshot("dashboard_about_icon");
    pelmaris::ui::testing::Click(dialog->FindWindow(IDOK));
  });
  ShowAboutBox();
  // Tells a box without a picture from one with the wrong picture. The last comparison fails if
  // the program's icon were itself just the stock one.
  ASSERT_TRUE(shown.IsOk());
  EXPECT_TRUE(SamePixels(shown, ProgramIcon()));
  EXPECT_FALSE(SamePixels(shown, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)));
}

}  // namespace
