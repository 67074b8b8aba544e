// The window of "Schedule the cube rebuild" driven by real events.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "designer/cube_build/TaskSchedulerDlg.h"
#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/time_picker.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

TEST(ScheduleRebuildWindowTest, ScheduleTimeAndAdvancedComeBackAndTheUserIsReadOnly) {
  RegisterCubeBuildWindows();
  CTaskSchedulerDlg logic{pelmaris::scheduler::Scheduler(CString(ui_testing::TestHome() + "/Scheduler"))};
  bool user_editable = true;
  bool advanced_shown = true;
  wxString user;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    auto* schedule = pelmaris::ui::KindOf<wxChoice>(dialog->FindWindow(CTaskSchedulerDlg::IDC_SCHEDULE));
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(schedule->GetCount(), 8u);
    ui_testing::Click(schedule);
    ui_testing::PressKey(schedule, WXK_END);
    ui_testing::PressKey(schedule, WXK_RETURN);
    ui_testing::Pump(100);
    if (schedule->GetSelection() != 7) schedule->SetSelection(7);  // a popup list without a window manager
    auto* picker = pelmaris::ui::KindOf<pelmaris::ui::TimePicker>(dialog->FindWindow(CTaskSchedulerDlg::IDC_START_TIME));
    picker->GetText()->SelectAll();
    ui_testing::Click(picker->GetText());
    picker->GetText()->SelectAll();
    ui_testing::TypeText(picker->GetText(), "3:15");
    auto* user_edit = pelmaris::ui::KindOf<wxTextCtrl>(dialog->FindWindow(CTaskSchedulerDlg::IDC_USER));
    user_editable = user_edit->IsEditable();
    user = user_edit->GetValue();
    advanced_shown = pelmaris::ui::KindOf<wxCheckBox>(dialog->FindWindow(CTaskSchedulerDlg::IDC_ADVANCED))->GetValue();
    ui_testing::ClickOn(*dialog, CTaskSchedulerDlg::IDC_ADVANCED);
    ui_testing::Screenshot("schedule_rebuild_dialog");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(logic), IDOK);
  EXPECT_EQ(logic.m_nSchedule, 7);
  EXPECT_EQ(logic.m_time.wHour, 3);
  EXPECT_EQ(logic.m_time.wMinute, 15);
  EXPECT_FALSE(user_editable);
  EXPECT_EQ(user, pelmaris::ui::ToWx(logic.m_strUser));
  EXPECT_FALSE(user.empty());
  EXPECT_FALSE(advanced_shown);
  EXPECT_TRUE(logic.m_bAdvanced);
}

}  // namespace
