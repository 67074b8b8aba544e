// The ranges dialogs' logic: the proposed set, the sort, Add/Modify/Delete and bound texts.
#include "designer/transform/GroupIntoRangesDlg.h"
#include "designer/transform/InitRangesDlg.h"
#include "designer/transform/RangeDlg.h"
#include "designer/transform/tests/transform_test_support.h"

namespace {

std::vector<CString> Names(const CGroupIntoRangesDlg& dialog) {
  std::vector<CString> names;
  for (int row = 0; row < dialog.GetRowCount(); ++row) names.push_back(dialog.GetRow(row).m_strLabel);
  return names;
}

std::unique_ptr<CRange> MakeRange(const CString& name, int flags, double lower, double upper) {
  auto range = std::make_unique<CRange>();
  range->m_strLabel = name;
  range->m_nBoundsPresent = flags;
  range->m_dLowerBound = lower;
  range->m_dUpperBound = upper;
  return range;
}

}  // namespace

using RangesDialogTest = TransformTest;

TEST_F(RangesDialogTest, ProposedSets) {
  struct Case {
    const char* name;
    std::vector<CString> init;  // start, end, step; empty: the dialog's own texts
    CString decimal_symbol;
    std::vector<CString> names;  // empty: check the count only
    int count;
  };
  const std::vector<Case> cases = {
      {"defaults", {}, u".",
       {u"0-2000", u"2000-4000", u"4000-6000", u"6000-8000", u"8000-10000", u"More than 10000"}, 6},
      {"comma locale", {u"0,5", u"2", u"0,5"}, u",", {u"0,5-1", u"1-1,5", u"1,5-2", u"More than 2"}, 4},
      {"end not above start", {u"5", u"5", u"1"}, u".", {u"More than 5"}, 1},
      {"tenths", {u"0", u"1", u"0.1"}, u".", {}, 11},
      {"zero step", {u"0", u"10", u"0"}, u".", {u"More than 10"}, 1},
      {"negative step", {u"0", u"10", u"-1"}, u".", {u"More than 10"}, 1},
      {"huge numbers", {u"1e300", u"1e308", u"1"}, u".", {}, 1002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGroupIntoRangesDlg dialog(1);
    dialog.m_strDecimalSymbol = c.decimal_symbol;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GetTimers().count(CGroupIntoRangesDlg::kProposeTimer), 1u);
    Runner().QueueAnswer(IDOK, [&c](CDialogLogic& logic) {
      auto& init = static_cast<CInitRangesDlg&>(logic);
      if (c.init.empty()) return;
      init.m_strStart = c.init[0];
      init.m_strEnd = c.init[1];
      init.m_strStep = c.init[2];
    });
    dialog.OnTimer(CGroupIntoRangesDlg::kProposeTimer);
    EXPECT_TRUE(dialog.GetTimers().empty());
    EXPECT_EQ(dialog.GetRowCount(), c.count);
    if (!c.names.empty()) { EXPECT_EQ(Names(dialog), c.names); }
  }
  // Tenths: the last range ends at 1, and 1 belongs to "More than 1".
  CGroupIntoRangesDlg dialog(1);
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& init = static_cast<CInitRangesDlg&>(logic);
    init.m_strStart = u"0";
    init.m_strEnd = u"1";
    init.m_strStep = u"0.1";
  });
  dialog.ProposeRanges();
  EXPECT_EQ(dialog.GetRow(9).m_strLabel, u"0.9-1");
  EXPECT_EQ(dialog.GetRow(9).m_dUpperBound, 1.0);
  EXPECT_EQ(dialog.GetRow(10).m_strLabel, u"More than 1");
}

TEST_F(RangesDialogTest, CancelledInitLeavesAnEmptySet) {
  CGroupIntoRangesDlg dialog(1);
  dialog.OnInitDialog();
  Runner().QueueAnswer(IDCANCEL);
  dialog.OnTimer(CGroupIntoRangesDlg::kProposeTimer);
  EXPECT_EQ(dialog.GetRowCount(), 0);
  EXPECT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.m_arrRanges.GetSize(), 0);
}

TEST_F(RangesDialogTest, SortOrderForEveryBoundPair) {
  // Given in an order that a sort must change; flags: 1 lower, 2 upper, 3 both, 0 none.
  CGroupIntoRangesDlg dialog(0);
  dialog.m_arrRanges.Add(MakeRange(u"lower 5", 1, 5, 0));
  dialog.m_arrRanges.Add(MakeRange(u"none 1", 0, 0, 0));
  dialog.m_arrRanges.Add(MakeRange(u"both 3", 3, 3, 4));
  dialog.m_arrRanges.Add(MakeRange(u"upper 1", 2, 0, 1));
  dialog.m_arrRanges.Add(MakeRange(u"lower 1", 1, 1, 0));
  dialog.m_arrRanges.Add(MakeRange(u"both 1", 3, 1, 2));
  dialog.m_arrRanges.Add(MakeRange(u"none 2", 0, 0, 0));
  dialog.m_arrRanges.Add(MakeRange(u"upper 0", 2, 0, 0));
  dialog.OnInitDialog();
  EXPECT_EQ(Names(dialog), (std::vector<CString>{u"upper 1", u"upper 0", u"both 1", u"both 3", u"none 1", u"none 2",
                                                 u"lower 5", u"lower 1"}));
}

TEST_F(RangesDialogTest, AddModifyAndDelete) {
  CGroupIntoRangesDlg dialog(0);
  for (int range_idx = 0; range_idx < 4; ++range_idx) {
    dialog.m_arrRanges.Add(MakeRange(CString(std::to_string(range_idx)), 3, range_idx, range_idx + 1));
  }
  dialog.OnInitDialog();
  dialog.SetSelection({1, 2});
  EXPECT_FALSE(dialog.IsControlEnabled(CGroupIntoRangesDlg::IDC_MODIFY));
  EXPECT_TRUE(dialog.IsControlEnabled(CGroupIntoRangesDlg::IDC_DELETE));
  Boxes().QueueAnswer(IDYES);
  dialog.OnDelete();
  EXPECT_EQ(Names(dialog), (std::vector<CString>{u"0", u"3"}));

  // Add: "2,5" reads as 2.5; the new row sorts in.
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& range = static_cast<CRangeDlg&>(logic);
    range.m_strName = u"mid";
    range.m_strLowerBound = u"2,5";
    range.m_strUpperBound = u"3";
  });
  dialog.OnAdd();
  EXPECT_EQ(Names(dialog), (std::vector<CString>{u"0", u"mid", u"3"}));
  EXPECT_EQ(dialog.GetRow(1).m_dLowerBound, 2.5);
  EXPECT_EQ(dialog.GetRow(1).GetLowerBoundText(), u">=2.5");

  // Modify shows the bounds as their shortest text and the operators from the flags.
  dialog.SetSelection({1});
  CString lower_seen, operator_seen;
  Runner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
    auto& range = static_cast<CRangeDlg&>(logic);
    lower_seen = range.m_strLowerBound;
    operator_seen = range.m_strLowerOperator;
    range.m_strLowerOperator = u">";
    range.m_strUpperBound = u"";
  });
  dialog.OnModify();
  EXPECT_EQ(lower_seen, u"2.5");
  EXPECT_EQ(operator_seen, u">=");
  EXPECT_EQ(Names(dialog), (std::vector<CString>{u"0", u"3", u"mid"}));
  EXPECT_EQ(dialog.GetRow(2).GetLowerBoundText(), u">2.5");
  EXPECT_EQ(dialog.GetRow(2).GetUpperBoundText(), u"");

  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.m_arrRanges.GetSize(), 3);
  EXPECT_EQ(dialog.GetRowCount(), 0);
}

TEST_F(RangesDialogTest, BoundTextsMustBeFiniteNumbers) {
  struct Case {
    CString text;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{u"", true}, {u"2,5", true}, {u" -1.5e3 ", true}, {u"abc", false},
                                         {u"1e999", false}, {u"nan", false}, {u"inf", false}, {u"2,5,1", false}}) {
    SCOPED_TRACE(c.text.ToUtf8());
    CRangeDlg dialog;
    dialog.OnInitDialog();
    dialog.m_strUpperBound = c.text;
    EXPECT_EQ(dialog.OnOK(), c.ok);
    EXPECT_EQ(TakeMessages(), c.ok ? std::vector<CString>{} : std::vector<CString>{u"Enter a number."});
  }
}
