// The dashboard's dialogs as a table of round trips: each window shows the settings its command
// loads, and OK without a change hands the same settings back to be saved.
#include <gtest/gtest.h>

#include "dashboard/engine/PublishSettings.h"
#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "platform/ui/testing/dialog_round_trip.h"

namespace {

using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;

std::string DescribeCopy(const CDialogLogic& logic) {
  const CopySettings& settings = static_cast<const CCopyToFolderDlg&>(logic).m_settings;
  return settings.destFile.ToUtf8() + "|" + (settings.copyDependencies ? "1" : "0");
}

struct Row {
  const char* name;
  CopySettings stored;  // what the settings hold when the command runs
  std::vector<ControlPicture> expected;
};

TEST(DashboardDialogRoundTrip, CopyToFolderShowsAndKeepsItsSettings) {
  InstallDashboardWindows();
  const std::vector<Row> rows{
      {"with dependencies",
       {true, u"/srv/www/sales/result.htm"},
       {{CCopyToFolderDlg::IDC_DEST_FILE, "text", "/srv/www/sales/result.htm"},
        {CCopyToFolderDlg::IDC_COPY_DEPENDENCIES, "check", "Copy Dependencies too", 1}}},
      {"page only",
       {false, u"/tmp/Sales & Costs/result.htm"},
       {{CCopyToFolderDlg::IDC_DEST_FILE, "text", "/tmp/Sales & Costs/result.htm"},
        {CCopyToFolderDlg::IDC_COPY_DEPENDENCIES, "check", "Copy Dependencies too", 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SaveCopySettings(row.stored);
    CCopyToFolderDlg logic;
    logic.m_settings = LoadCopySettings();
    const RoundTripResult trip = RoundTrip(logic, DescribeCopy);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    EXPECT_TRUE(trip.messages.empty());
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    SaveCopySettings(logic.m_settings);
    const CopySettings saved = LoadCopySettings();
    EXPECT_EQ(saved.destFile, row.stored.destFile);
    EXPECT_EQ(saved.copyDependencies, row.stored.copyDependencies);
  }
}

}  // namespace
