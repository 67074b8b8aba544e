#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "dashboard/engine/AxisCharts.h"
#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/ChartFetch.h"
#include "dashboard/engine/PieChart.h"
#include "dashboard/engine/ReportQuery.h"
#include "dashboard/engine/tests/chart_support.h"
#include "dashboard/engine/tests/test_printers.h"
#include "platform/core/locale.h"

using pelmaris::graphics::FixedTextMeasurer;

namespace {

const double kNone = std::nan("");
// Each character 6 px wide, lines 12 px high at 10 points.
const FixedTextMeasurer kMetrics(6, 12);

void SetAxisSize(CMyReport& report, int size = 400) {
  CString text;
  text.Format(u"%d", size);
  report.SetValue(IDS_CHART_SIZE, text);
}

}  // namespace

TEST(ChartAxis, RangeAndStepFromTheData) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double axis_min;
    double axis_max;
    double step;
  };
  const Case cases[] = {
      {"3 and 17", {3, 17}, 0, 20, 2},        {"-3 and 17", {-3, 17}, -4, 20, 2},
      {"5 alone", {5, 5}, 0, 7.5, 0.5},       {"no value", {}, -1.4, 1.4, 0.2},
      {"-5 and -2", {-5, -2}, -5, 0.5, 0.5},  {"1200 and 9800", {1200, 9800}, 0, 10000, 1000},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CMyReport report;
    SetAxisSize(report, 1000);
    std::vector<std::pair<CString, std::vector<double>>> rows;
    for (double value : test.values) rows.push_back({u"c", {value}});
    if (test.values.empty()) rows.push_back({u"c", {kNone}});
    FillCategories(report, rows, false);
    ComputeValueAxis(&report, false, kMetrics);
    EXPECT_NEAR(report.axisMin, test.axis_min, 1e-9);
    EXPECT_NEAR(report.axisMax, test.axis_max, 1e-9);
    ASSERT_GE(report.m_arrTicks.GetSize(), 2);
    EXPECT_NEAR(report.m_arrTicks[1]->value - report.m_arrTicks[0]->value, test.step, 1e-9);
    EXPECT_NEAR(report.m_arrTicks[report.m_arrTicks.GetUpperBound()]->value, test.axis_max, 1e-6);
  }
  // Values near the end of the double range end the computation with a bounded tick list.
  for (const std::vector<double>& values : {std::vector<double>{1e308, -1e308}, std::vector<double>{1e308, 1.7e308}}) {
    CMyReport huge;
    FillCategories(huge, {{u"a", {values[0]}}, {u"b", {values[1]}}}, false);
    ComputeValueAxis(&huge, true, kMetrics);
    EXPECT_LE(huge.m_arrTicks.GetSize(), 1000);
  }

  CMyReport thousands;
    SetAxisSize(thousands, 1000);
  FillCategories(thousands, {{u"a", {1200}}, {u"b", {9800}}}, false);
  ComputeValueAxis(&thousands, true, kMetrics);
  EXPECT_EQ(thousands.m_arrTicks[1]->label, CString(u"1,000"));
  EXPECT_EQ(thousands.m_arrTicks[10]->label, CString(u"10,000"));
}

TEST(ChartAxis, NarrowAxesKeepFewerTicksDownToTheEnds) {
  struct Case {
    const char16_t* size;
    int ticks;
  };
  // Labels "0" .. "20" are 14 to 20 pixels wide with the fixed metrics.
  const Case cases[] = {{u"1000", 11}, {u"100", 5}, {u"20", 2}, {u"abc", 2}, {u"0", 2}};
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.size).ToUtf8());
    CMyReport report;
    report.SetValue(IDS_CHART_SIZE, test.size);
    FillCategories(report, {{u"a", {3}}, {u"b", {17}}}, false);
    ComputeValueAxis(&report, true, kMetrics);
    EXPECT_EQ(report.m_arrTicks.GetSize(), test.ticks);
    EXPECT_EQ(report.m_arrTicks[0]->value, report.axisMin);
    if (test.ticks == 2) { EXPECT_EQ(report.m_arrTicks[1]->value, report.axisMax); }
  }
}

// Totals of 10^18 under the default axis of 100 pixels: labels of 25 characters and more. On
// every kind of chart no two labels shown meet, every tick keeps its grid line, and the axis
// still names its scale (the label farthest from zero).
TEST(ChartAxis, LabelsOfHugeTotalsNeverMeet) {
  using Layout = void (*)(CMyReport*, const pelmaris::graphics::TextMeasurer&);
  const std::tuple<const char*, bool, Layout> kinds[] = {
      {"bar", true, LayoutBarChart}, {"column", false, LayoutColumnChart}, {"line", false, LayoutLineChart}};
  const std::vector<double> totals[] = {{3.553849162036102e18, 1.2e18}, {-2.5e18, 3.553849162036102e18}, {7e17, 9e17}};
  for (const auto& [kind, horizontal, layout] : kinds) {
    for (const char16_t* size : {u"100", u"8", u"400"}) {
      for (const std::vector<double>& values : totals) {
        SCOPED_TRACE(std::string(kind) + " " + CString(size).ToUtf8() + " " + std::to_string(values[0]));
        CMyReport report;
        report.SetValue(IDS_CHART_SIZE, size);
        FillCategories(report, {{u"a", {values[0]}}, {u"b", {values[1]}}}, false);
        ComputeValueAxis(&report, horizontal, kMetrics);
        layout(&report, kMetrics);
        const auto& ticks = report.m_arrTicks;
        ASSERT_GE(ticks.GetSize(), 2);
        const ChartTick* widest = nullptr;
        for (int first = 0; first < ticks.GetSize(); ++first) {
          if (IsRectEmpty(ticks[first]->labelRect)) continue;
          if (!widest || std::fabs(ticks[first]->value) > std::fabs(widest->value)) widest = ticks[first];
          for (int second = first + 1; second < ticks.GetSize(); ++second) {
            EXPECT_FALSE(RectsIntersect(ticks[first]->labelRect, ticks[second]->labelRect))
                << CString(ticks[first]->label).ToUtf8() << " / " << CString(ticks[second]->label).ToUtf8();
          }
        }
        ASSERT_NE(widest, nullptr);
        EXPECT_DOUBLE_EQ(std::fabs(widest->value), std::max(std::fabs(report.axisMin), std::fabs(report.axisMax)));
      }
    }
  }
}

TEST(ChartAxis, LabelsUseTheUsersSeparators) {
  struct Case {
    double value;
    const char16_t* english;
    const char16_t* german;
  };
  const Case cases[] = {{1234.5, u"1,234.5", u"1.234,5"}, {1000, u"1,000", u"1.000"},     {0.25, u"0.25", u"0,25"},
                        {-1234.5, u"-1,234.5", u"-1.234,5"}, {-123, u"-123", u"-123"},   {2.5, u"2.5", u"2,5"},
                        {1234567, u"1,234,567", u"1.234.567"}, {-1e-9, u"-0", u"-0"},    {0, u"0", u"0"}};
  CMyReport english;
  english.m_strDecimalSeparator = u".";
  english.m_strThousandsSeparator = u",";
  CMyReport german;
  german.m_strDecimalSeparator = u",";
  german.m_strThousandsSeparator = u".";
  for (const Case& test : cases) {
    SCOPED_TRACE(test.value);
    EXPECT_EQ(FormatAxisLabel(&english, test.value), CString(test.english));
    EXPECT_EQ(FormatAxisLabel(&german, test.value), CString(test.german));
  }
  // The report reads the separators of the user's locale when it is made.
  pelmaris::core::Locale locale;
  locale.decimal_symbol = u",";
  locale.thousands_symbol = u".";
  pelmaris::core::ScopedLocale scoped(locale);
  EXPECT_EQ(FormatAxisLabel(std::make_unique<CMyReport>().get(), 1234.5), CString(u"1.234,5"));
}

TEST(BarLayout, BandsFollowTheBarWidthAndSeries) {
  struct Case {
    const char* name;
    bool series;
    std::vector<std::pair<CString, std::vector<double>>> rows;
    const char16_t* bar_width;
    float line_height;
    std::vector<int> band_heights;
    int bar_height;
  };
  const Case cases[] = {
      {"one axis", false, {{u"a", {1}}, {u"b", {2}}, {u"c", {3}}}, u"20", 12, {20, 20, 20}, 20},
      {"three series", true, {{u"a", {1, 2, 3}}, {u"b", {1, kNone, 3}}}, u"20", 12, {80, 60}, 20},
      {"bars raised to the label height", true, {{u"a", {1, 2}}}, u"5", 14, {2 + 2 + 14 + 14}, 14},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CMyReport report;
    SetAxisSize(report);
    report.SetValue(IDS_BAR_WIDTH, test.bar_width);
    FillCategories(report, test.rows, test.series);
    const FixedTextMeasurer metrics(6, test.line_height);
    ComputeValueAxis(&report, true, metrics);
    LayoutBarChart(&report, metrics);
    for (int index = 0; index < report.m_arrCategories.GetSize(); ++index) {
      const CChartCategory& category = *report.m_arrCategories[index];
      EXPECT_EQ(category.bandRect.Height(), test.band_heights[index]) << index;
      if (index > 0) { EXPECT_EQ(category.bandRect.top, report.m_arrCategories[index - 1]->bandRect.bottom); }
      const CChartPoint& first = *category.m_arrPoints[0];
      EXPECT_EQ(first.barRect.Height(), test.bar_height);
      EXPECT_EQ(first.barRect.top - category.bandRect.top, test.series ? std::stoi(CString(test.bar_width).ToUtf8()) / 2 : 0);
    }
  }
}

TEST(BarLayout, NegativeBarsRunLeftOfTheZeroLine) {
  CMyReport report;
    SetAxisSize(report);
  FillCategories(report, {{u"loss", {-50, 30}}}, true);
  ComputeValueAxis(&report, true, kMetrics);
  LayoutBarChart(&report, kMetrics);
  const CChartPoint& loss = *report.m_arrCategories[0]->m_arrPoints[0];
  const CChartPoint& gain = *report.m_arrCategories[0]->m_arrPoints[1];
  EXPECT_EQ(loss.barRect.right, gain.barRect.left);
  EXPECT_LT(loss.barRect.left, loss.barRect.right);
  EXPECT_EQ(loss.labelRect.right, loss.barRect.left - 5);
  EXPECT_EQ(gain.labelRect.left, gain.barRect.right + 5);
}

TEST(ColumnLayout, SlotsHoldTheirColumnsAndWidenForLongTitles) {
  CMyReport report;
    SetAxisSize(report);
  FillCategories(report, {{u"Q1", {1, 2, 3}}, {u"Q2", {1, 2, 3}}, {u"Q3", {1, 2, 3}}, {u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", {1, 2, 3}}},
                 true);
  ComputeValueAxis(&report, false, kMetrics);
  LayoutColumnChart(&report, kMetrics);
  for (int index = 0; index < 3; ++index) {
    const CChartCategory& category = *report.m_arrCategories[index];
    EXPECT_EQ(category.bandRect.Width(), 80);
    EXPECT_EQ(category.m_arrPoints[0]->barRect.left, category.bandRect.left + 10);
    EXPECT_EQ(category.m_arrPoints[1]->barRect.left, category.m_arrPoints[0]->barRect.right);
    EXPECT_EQ(category.m_arrPoints[0]->barRect.Width(), 20);
  }
  // 32 characters without a blank: 194 pixels; the columns stay centred in the wider slot.
  const CChartCategory& wide = *report.m_arrCategories[3];
  EXPECT_EQ(wide.bandRect.Width(), 80 + 2 * ((194 - 80 + 1) / 2));
  EXPECT_EQ(wide.m_arrPoints[0]->barRect.left - wide.bandRect.left, wide.bandRect.right - wide.m_arrPoints[2]->barRect.right);
  EXPECT_EQ(report.m_arrCategories[1]->bandRect.left, report.m_arrCategories[0]->bandRect.right);
}

TEST(LineLayout, TitlesWiderThanTheirSlotsStaggerDownwards) {
  CMyReport report;
    SetAxisSize(report);
  report.SetValue(IDS_BAR_WIDTH, u"40");
  FillCategories(report, {{u"January", {1}}, {u"February", {2}}, {u"March", {3}}, {u"April", {4}}}, false);
  ComputeValueAxis(&report, false, kMetrics);
  LayoutLineChart(&report, kMetrics);
  const auto& categories = report.m_arrCategories;
  EXPECT_EQ(categories[0]->m_arrPoints[0]->barRect.left - categories[0]->bandRect.left, 20);
  EXPECT_EQ(categories[1]->m_arrPoints[0]->barRect.left - categories[0]->m_arrPoints[0]->barRect.left, 40);
  for (int index = 1; index < categories.GetSize(); ++index) {
    for (int earlier = 0; earlier < index; ++earlier) {
      EXPECT_FALSE(RectsIntersect(categories[index]->titleRect, categories[earlier]->titleRect)) << index << " " << earlier;
    }
  }
  EXPECT_GT(categories[1]->titleRect.top, categories[0]->titleRect.top);
  EXPECT_EQ((categories[1]->titleRect.top - categories[0]->titleRect.top) % 5, 0);
}

TEST(ChartBounds, MarginWidensThePictureAndTheLegendIsCentred) {
  for (int margin : {0, 10}) {
    SCOPED_TRACE(margin);
    CMyReport report;
    SetAxisSize(report);
    CString text;
    text.Format(u"%d", margin);
    report.SetValue(IDS_MARGIN, text);
    FillCategories(report, {{u"a", {1, 2}}, {u"b", {3, 4}}}, true);
    ComputeValueAxis(&report, true, kMetrics);
    LayoutBarChart(&report, kMetrics);
    const RECT layout = GetChartBounds(report, nullptr, false);
    const RECT picture = PlaceAxisChart(report, kMetrics);
    EXPECT_EQ(picture.right, layout.Width() + 2 * margin);
    EXPECT_EQ(picture.bottom, layout.Height() + 2 * margin);
    const RECT moved = GetChartBounds(report, nullptr, false);
    EXPECT_EQ(moved.left, margin);
    EXPECT_EQ(moved.top, margin);
  }
  CMyReport report;
    SetAxisSize(report);
  report.SetValue(IDS_DISPLAY_LEGEND, u"1");
  FillCategories(report, {{u"a", {1, 2}}, {u"b", {3, 4}}}, true);
  ComputeValueAxis(&report, true, kMetrics);
  LayoutBarChart(&report, kMetrics);
  const RECT bounds = GetChartBounds(report, nullptr, false);
  LayoutLegend(report, bounds, kMetrics);
  const auto& points = report.m_arrCategories[0]->m_arrPoints;
  // Two entries of 12 pixels and 2 after each: 28 pixels centred on the chart's height.
  EXPECT_EQ(points[0]->legendTextRect.top, bounds.top - (28 - bounds.Height()) / 2);
  EXPECT_EQ(points[0]->legendSwatchRect.left, bounds.right + 20);
  EXPECT_EQ(points[0]->legendSwatchRect.Height(), 10);
  EXPECT_EQ(points[1]->legendTextRect.top, points[0]->legendTextRect.bottom + 2);
}

TEST(PieLayout, LabelsMoveOutInStepsOfTwoUntilClear) {
  CMyReport report;
  report.SetValue(IDS_LEADER_LENGTH, u"0");
  report.ParseColorPalette(IDS_PIES_PALETTE);
  for (int index = 0; index < 12; ++index) AddPieSlice(report, u"Slice", u"", 0, u"", 1 + index % 2);
  ComputePieAngles(report);
  const int radius = 100;
  LayoutPieChart(report, radius, kMetrics);
  for (int index = 0; index < report.m_arrSlices.GetSize(); ++index) {
    const CPieSlice& slice = *report.m_arrSlices[index];
    EXPECT_EQ(slice.leaderLength % 2, 0);
    for (const POINT corner : {POINT{slice.labelRect.left, slice.labelRect.top}, POINT{slice.labelRect.right, slice.labelRect.bottom}}) {
      EXPECT_GE(corner.x * corner.x + corner.y * corner.y, radius * radius);
    }
    for (int earlier = 0; earlier < index; ++earlier) {
      EXPECT_FALSE(RectsIntersect(slice.labelRect, report.m_arrSlices[earlier]->labelRect));
    }
    const double mid = slice.m_startAngle + slice.m_sweepAngle / 2;
    EXPECT_EQ(slice.labelOnRight, !(mid > 90 && mid < 270));
  }
}

TEST(ChartData, PieAnglesFollowTheAbsoluteValues) {
  CMyReport report;
  report.ParseColorPalette(IDS_PIES_PALETTE);
  AddPieSlice(report, u"a", u"10", 1, u"[a]", 10);
  AddPieSlice(report, u"zero", u"0", 2, u"[z]", 0);
  AddPieSlice(report, u"b", u"-30", 3, u"[b]", -30);
  ComputePieAngles(report);
  ASSERT_EQ(report.m_arrSlices.GetSize(), 2);
  EXPECT_DOUBLE_EQ(report.m_pieAbsTotal, 40);
  EXPECT_DOUBLE_EQ(report.m_pieTotal, -20);
  EXPECT_DOUBLE_EQ(report.m_arrSlices[0]->m_startAngle, -90);
  EXPECT_DOUBLE_EQ(report.m_arrSlices[0]->m_sweepAngle, 90);
  EXPECT_DOUBLE_EQ(report.m_arrSlices[1]->m_startAngle, 0);
  EXPECT_DOUBLE_EQ(report.m_arrSlices[1]->m_sweepAngle, 270);
}

TEST(ChartData, OnlyFiniteNumbersOfTheNumericSubtypesCount) {
  using pelmaris::core::Variant;
  using pelmaris::core::VarType;
  struct Case {
    const char* name;
    Variant value;
    bool numeric;
    double as_double;
  };
  const Case cases[] = {
      {"R8", Variant(2.5), true, 2.5},
      {"I4", Variant(std::int32_t{-7}), true, -7},
      {"empty", Variant(), false, 0},
      {"string", Variant(CString(u"12")), false, 0},
      {"infinite", Variant(std::numeric_limits<double>::infinity()), false, std::numeric_limits<double>::infinity()},
      {"error", Variant::Error(11), false, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(IsNumericCell(test.value), test.numeric);
    EXPECT_EQ(VariantToDouble(test.value), test.as_double);
  }
}
