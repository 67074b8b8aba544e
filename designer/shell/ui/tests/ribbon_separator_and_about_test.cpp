// The designer's ribbon groups Build Cube and Queries apart with separators, and its About box
// shows the program's own icon.
#include <gtest/gtest.h>

#include <wx/artprov.h>
#include <wx/statbmp.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/ui/AboutDlgWindow.h"
#include "designer/shell/ui/MainFrame.h"
#include "platform/ui/testing/gui_test.h"

namespace {

using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::SamePixels;

// Id of the button that the separator test expects to the right of ID_FILTER_CRITERIA_MANAGER, on
// the same button bar.
constexpr UINT kQueriesButton = 33137;

class RibbonSeparatorAndAboutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.RegisterShellCommands();
    AddQuery(doc_, u"Sales");
    doc_.m_nCurrentQuery = 0;
    // The commands and a current query are in place before the frame is built on the document.
    frame_ = new CMainFrame(doc_);
    frame_->InitialUpdateFrame(true);
    pelmaris::ui::testing::ShowAndWait(frame_);
  }
  void TearDown() override {
    doc_.SetModifiedFlag(false);
    frame_->Destroy();
    // A wxWidgets frame is deleted from the event loop after Destroy, so events must run here
    // while doc_, which the frame refers to, still exists.
    Pump(50);
  }
  wxRect Rect(UINT id) const { return frame_->GetRibbon().GetButtonRect(static_cast<int>(id)); }

  CTarnwickDoc doc_;
  CMainFrame* frame_ = nullptr;
};

TEST_F(RibbonSeparatorAndAboutTest, SeparatorsStandBeforeBuildCubeAndBeforeQueries) {
  pelmaris::ui::CMFCRibbonBar1& ribbon = frame_->GetRibbon();
  for (const auto& [before, after] : {std::pair{ID_NEW_CALCULATED_MEMBER, ID_BUILD_CUBE},
                                      std::pair{ID_FILTER_CRITERIA_MANAGER, kQueriesButton}}) {
    wxWindow* bar = ribbon.FindButtonBar(static_cast<int>(after));
    ASSERT_EQ(ribbon.FindButtonBar(static_cast<int>(before)), bar);
    ASSERT_LT(Rect(before).GetRight(), Rect(after).GetLeft());
    // A line stands just left of the button, the group before it further left.
    const int y = Rect(after).y + Rect(after).height / 2;
    // The reference colour is the pixel just left of the button at half its height. With the
    // button at x = 200 that is x = 199, and line_drawn scans 193 to 199 for another colour.
    const wxColour background = pelmaris::ui::testing::ScreenPixel(bar->ClientToScreen(wxPoint(Rect(after).x - 1, y)));
    const auto line_drawn = [&] {
      for (int x = Rect(after).x - 7; x < Rect(after).x; ++x) {
        if (pelmaris::ui::testing::ScreenPixel(bar->ClientToScreen(wxPoint(x, y))) != background) return true;
      }
      return false;
    };
    // The ribbon may not have painted yet, so the scan is repeated for up to three seconds instead
    // of being made once.
    EXPECT_TRUE(pelmaris::ui::testing::PumpUntil(line_drawn, 3000)) << after;
  }
  pelmaris::ui::testing::Screenshot("designer_ribbon_separators");
}

TEST_F(RibbonSeparatorAndAboutTest, AboutBoxShowsTheProgramsIcon) {
  RegisterAboutWindow();
  CAboutDlg about;
  about.m_strVersion = u"Product Version: 1.0";
  wxBitmap shown;
  pelmaris::ui::testing::WhenDialog("About Pelmaris Writer", [&](wxDialog* dialog) {
    for (wxWindow* child : dialog->GetChildren()) {
      // Keeps a reference-counted copy of the bitmap, because the dialog's controls cannot be
      // asked after RunModal has returned.
      if (auto* picture = dynamic_cast<wxStaticBitmap*>(child)) shown = picture->GetBitmap();
    }
    pelmaris::ui::testing::Screenshot("designer_about_box");
    pelmaris::ui::testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(about), IDOK);
  ASSERT_TRUE(shown.IsOk());
  EXPECT_TRUE(SamePixels(shown, ProgramIcon()));
  const wxBitmap information = wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX);
  // The stock information picture must differ, or the comparison before it could pass with a
  // standard message box icon.
  EXPECT_FALSE(SamePixels(shown, information));
}

}  // namespace
