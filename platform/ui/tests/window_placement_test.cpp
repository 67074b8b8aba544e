#include <gtest/gtest.h>

#include <wx/frame.h>

#include "platform/core/profile.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/window_placement.h"

namespace pelmaris::ui {
namespace {

const wxRect kDefault(10, 20, 640, 480);

class WindowPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetProfileName(u"placementtest");
    core::WriteProfileString(u"Size", nullptr, nullptr);
  }
  void Store(int left, int top, int width, int height) {
    core::WriteProfileInt(u"Size", u"MainWindowLeft", left);
    core::WriteProfileInt(u"Size", u"MainWindowTop", top);
    core::WriteProfileInt(u"Size", u"MainWindowWidth", width);
    core::WriteProfileInt(u"Size", u"MainWindowHeight", height);
  }
  WindowPlacement placement_{u"Size", u"MainWindow"};
};

TEST_F(WindowPlacementTest, BadValuesGiveTheDefault) {
  struct Case {
    int left, top, width, height;
    bool usable;
  };
  const Case cases[] = {
      {100, 50, 500, 400, true},  {100, 50, 0, 400, false},    {100, 50, 500, -3, false},
      {5000, 50, 500, 400, false}, {-600, 50, 500, 400, false}, {-100, -20, 500, 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
    Store(c.left, c.top, c.width, c.height);
    const wxRect expected = c.usable ? wxRect(c.left, c.top, c.width, c.height) : kDefault;
    EXPECT_EQ(placement_.LoadOr(kDefault), expected);
  }
  core::WriteProfileString(u"Size", u"MainWindowTop", nullptr);
  EXPECT_EQ(placement_.LoadOr(kDefault), kDefault);
}

TEST_F(WindowPlacementTest, PlacementSurvivesARestart) {
  auto* first = new wxFrame(nullptr, wxID_ANY, "First", placement_.LoadOr(kDefault).GetPosition(),
                            placement_.LoadOr(kDefault).GetSize());
  testing::ShowAndWait(first);
  first->SetSize(wxRect(120, 80, 700, 500));
  testing::Pump(100);
  const wxRect saved = first->GetRect();
  EXPECT_TRUE(placement_.Save(*first));
  first->Destroy();
  testing::Pump(50);

  const wxRect restored = placement_.LoadOr(kDefault);
  auto* second = new wxFrame(nullptr, wxID_ANY, "Second", restored.GetPosition(), restored.GetSize());
  testing::ShowAndWait(second);
  EXPECT_EQ(second->GetRect(), saved);
  EXPECT_EQ(restored, wxRect(120, 80, 700, 500));
  second->Destroy();
}

}  // namespace
}  // namespace pelmaris::ui
