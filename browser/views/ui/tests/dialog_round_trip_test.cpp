// The browser's dialogs as a table of round trips: each window shows what its logic holds, OK
// without a change hands the same values back, and typing changes only what was typed.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <algorithm>

#include "browser/views/TopTenDlg.h"
#include "browser/views/ui/DialogWindows.h"
#include "platform/ui/testing/dialog_round_trip.h"
#include "platform/ui/win_app_ex.h"

namespace {

using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;

std::string DescribeTopTen(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const CTopTenDlg&>(logic);
  return dialog.m_strFunction.ToUtf8() + "|" + dialog.m_strValue.ToUtf8();
}

// Types into the value box, as a user would.
std::function<void(wxDialog&)> TypeValue(const wxString& value) {
  return [value](wxDialog& dialog) { static_cast<wxTextCtrl*>(dialog.FindWindow(CTopTenDlg::IDC_VALUE))->SetValue(value); };
}

struct Row {
  const char* name;
  CString function;  // what the logic holds when the window opens
  CString value;
  std::function<void(wxDialog&)> change;  // none: OK without a change
  std::vector<ControlPicture> expected;   // as the window opened
  int result;
  std::string logic_after;  // empty: as before
  std::vector<CString> messages;
};

TEST(BrowserDialogRoundTrip, FilterDialog) {
  RegisterBrowserDialogWindows();
  const int top_count = static_cast<int>(std::find(CTopTenDlg::GetFunctions().begin(), CTopTenDlg::GetFunctions().end(),
                                                   CString(u"TopCount")) - CTopTenDlg::GetFunctions().begin());
  const std::vector<Row> rows{
      {"unchanged", u"TopCount", u"10", nullptr,
       {{CTopTenDlg::IDC_FUNCTION, "choice", "TopCount", -1, top_count}, {CTopTenDlg::IDC_VALUE, "text", "10"}}, IDOK, ""},
      {"stored bottom percent", u"BottomPercent", u"12.5", nullptr,
       {{CTopTenDlg::IDC_FUNCTION, "choice", "BottomPercent", -1, 1}, {CTopTenDlg::IDC_VALUE, "text", "12.5"}}, IDOK, ""},
      {"value typed", u"TopCount", u"10", TypeValue("25"), {}, IDOK, "TopCount|25"},
      {"refused value", u"TopCount", u"10", TypeValue("many"), {}, IDCANCEL, "TopCount|many",
       {u"Please enter a number."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CTopTenDlg logic;
    logic.m_strFunction = row.function;
    logic.m_strValue = row.value;
    pelmaris::ui::CWinAppEx::Get()->GetUiServices().ClearMessages();
    const RoundTripResult trip = RoundTrip(logic, DescribeTopTen, row.change);
    EXPECT_EQ(trip.shown.caption, "Filter");
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.result, row.result) << trip.before_ok.Describe();
    EXPECT_EQ(trip.logic_after, row.logic_after.empty() ? trip.logic_before : row.logic_after);
    EXPECT_EQ(trip.messages, row.messages);
  }
}

}  // namespace
