#include "platform/core/dialog_logic.h"

#include <gtest/gtest.h>

namespace {

using pelmaris::core::GetHeadlessModalRunner;

constexpr UINT kNameDialog = 300;
constexpr UINT kTickDialog = 301;
constexpr int kNameEdit = 1001;

// Refuses an empty name, as a dialog's OK check does.
class NameDlg : public CDialogLogic {
 public:
  NameDlg() : CDialogLogic(kNameDialog) {}
  bool OnInitDialog() override {
    ++init_count;
    EnableControl(kNameEdit, !m_strName.IsEmpty());
    return true;
  }
  bool OnOK() override {
    ++ok_count;
    return !m_strName.IsEmpty();
  }
  bool OnCancel() override { return cancel_allowed; }

  CString m_strName;
  bool cancel_allowed = true;
  int init_count = 0;
  int ok_count = 0;
};

// Ends itself after a number of ticks; a tick may open a nested dialog.
class TickDlg : public CDialogLogic {
 public:
  explicit TickDlg(int ticks) : CDialogLogic(kTickDialog), ticks_left(ticks) {}
  bool OnInitDialog() override {
    SetTimer(1, 5);
    return true;
  }
  void OnTimer(UINT_PTR timer_id) override {
    ++depth;
    max_depth = std::max(max_depth, depth);
    if (timer_id == 1 && --ticks_left == 0) EndDialog(IDOK);
    if (nested) {
      NameDlg box;
      RunModal(box);
    }
    --depth;
  }

  int ticks_left;
  bool nested = false;
  int depth = 0;
  int max_depth = 0;
};

class DialogLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { GetHeadlessModalRunner().Clear(); }
  void TearDown() override { GetHeadlessModalRunner().Clear(); }
};

TEST_F(DialogLogicTest, AnswersFillTheMembersAndARefusedOkKeepsTheDialogOpen) {
  auto& runner = GetHeadlessModalRunner();
  runner.QueueAnswer(IDOK);  // empty name: refused
  runner.QueueAnswer(IDOK, [](CDialogLogic& logic) { static_cast<NameDlg&>(logic).m_strName = u"Query2"; });
  NameDlg dialog;
  EXPECT_EQ(RunModal(dialog), IDOK);
  EXPECT_EQ(dialog.m_strName, u"Query2");
  EXPECT_EQ(dialog.init_count, 1);
  EXPECT_EQ(dialog.ok_count, 2);
  EXPECT_FALSE(dialog.IsControlEnabled(kNameEdit));
  EXPECT_TRUE(dialog.IsControlVisible(kNameEdit));
  EXPECT_EQ(runner.GetShownDialogs(), std::vector<UINT>{kNameDialog});
}

TEST_F(DialogLogicTest, WithoutAnswersADialogIsCancelledEvenWhenItRefuses) {
  for (const bool cancel_allowed : {true, false}) {
    SCOPED_TRACE(cancel_allowed);
    NameDlg dialog;
    dialog.cancel_allowed = cancel_allowed;
    EXPECT_EQ(RunModal(dialog), IDCANCEL);
  }
}

TEST_F(DialogLogicTest, TimersTickUntilTheLogicEndsAndATickIsNeverReentered) {
  TickDlg plain(3);
  EXPECT_EQ(RunModal(plain), IDOK);
  EXPECT_EQ(plain.ticks_left, 0);

  TickDlg showing_a_box(2);
  showing_a_box.nested = true;
  EXPECT_EQ(RunModal(showing_a_box), IDOK);
  EXPECT_EQ(showing_a_box.max_depth, 1);
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(),
            (std::vector<UINT>{kTickDialog, kTickDialog, kNameDialog, kNameDialog}));
}

TEST_F(DialogLogicTest, ARegisteredRunnerTakesItsClassOnly) {
  int windowed_runs = 0;
  pelmaris::core::RegisterModalRunner<NameDlg>([&windowed_runs](NameDlg& dialog) {
    ++windowed_runs;
    dialog.m_strName = u"from the window";
    return IDOK;
  });
  NameDlg named;
  TickDlg ticking(1);
  EXPECT_EQ(RunModal(named), IDOK);
  EXPECT_EQ(RunModal(ticking), IDOK);
  pelmaris::core::RegisterModalRunner<NameDlg>(nullptr);
  NameDlg headless;
  EXPECT_EQ(RunModal(headless), IDCANCEL);
  EXPECT_EQ(windowed_runs, 1);
  EXPECT_EQ(named.m_strName, u"from the window");
}

}  // namespace
