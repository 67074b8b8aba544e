#include "designer/cube_build/WaitDlg.h"

#include <gtest/gtest.h>

namespace {

using pelmaris::core::GetHeadlessModalRunner;

CString TestChild() { return CString(PELMARIS_BIN_DIR) + u"/../tests/core_test_child"; }

bool StartChild(pelmaris::core::Process& process, std::vector<CString> steps) {
  pelmaris::core::ProcessOptions options;
  options.argv = {TestChild()};
  options.argv.insert(options.argv.end(), steps.begin(), steps.end());
  return process.Start(options);
}

class WaitDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { GetHeadlessModalRunner().Clear(); }
  void TearDown() override { GetHeadlessModalRunner().Clear(); }
};

TEST_F(WaitDlgTest, TheFirstTickDecidesForAnEndedOrMissingProcess) {
  pelmaris::core::Process ended;
  ASSERT_TRUE(StartChild(ended, {u"exit", u"3"}));
  ended.Wait();
  pelmaris::core::Process never_started;
  struct Case {
    const char* name;
    pelmaris::core::Process* process;
    int result;
  };
  const Case cases[] = {
      {"ended", &ended, IDOK},
      {"no process", nullptr, IDCANCEL},
      {"never started", &never_started, IDCANCEL},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CWaitDlg dialog(test.process);
    dialog.m_bCancelAllowed = false;
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.GetTimers().at(CWaitDlg::kTimerId), CWaitDlg::kTimerMilliseconds);
    dialog.OnTimer(CWaitDlg::kTimerId);
    EXPECT_EQ(dialog.GetResult(), test.result);
    EXPECT_TRUE(dialog.GetTimers().empty());
  }
}

TEST_F(WaitDlgTest, WithoutCancelThereIsNoButtonAndEscapeDoesNothing) {
  pelmaris::core::Process running;
  ASSERT_TRUE(StartChild(running, {u"sleep", u"20000"}));
  CWaitDlg dialog(&running);
  dialog.m_bCancelAllowed = false;
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.IsControlVisible(IDCANCEL));
  EXPECT_FALSE(dialog.OnCancel());
  dialog.OnTimer(CWaitDlg::kTimerId);
  dialog.OnTimer(CWaitDlg::kTimerId + 1);  // another timer is not the poll
  EXPECT_FALSE(dialog.HasEnded());

  CWaitDlg cancellable(&running);
  cancellable.OnInitDialog();
  EXPECT_TRUE(cancellable.IsControlVisible(IDCANCEL));
  EXPECT_TRUE(cancellable.OnCancel());
  EXPECT_TRUE(running.IsRunning());  // the caller decides what happens to the process
  running.Terminate();
  running.Wait();
}

TEST_F(WaitDlgTest, RunModalWaitsForTheProcess) {
  pelmaris::core::Process process;
  ASSERT_TRUE(StartChild(process, {u"sleep", u"300"}));
  CWaitDlg dialog(&process);
  dialog.m_bCancelAllowed = false;
  EXPECT_EQ(RunModal(dialog), IDOK);
  EXPECT_FALSE(process.IsRunning());
}

}  // namespace
