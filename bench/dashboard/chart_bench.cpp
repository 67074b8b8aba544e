// Chart rendering speed: 100 grouped bar charts (12 categories, 3 series, legend, value labels,
// gradient bars) as PNG through the dashboard engine, against matplotlib (Agg) drawing the same
// charts in one python process; and a 1000 x 1000 gradient fill through platform/graphics against
// the same fill in raw cairo.
//   chart_bench [count] [--save <folder>]   (--save also keeps one chart of every kind there)
#include <cairo.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "bench/common/bench_support.h"
#include "dashboard/engine/AxisCharts.h"
#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/ChartFetch.h"
#include "dashboard/engine/PieChart.h"
#include "dashboard/engine/ReportIds.h"
#include "platform/core/process.h"

using namespace pelmaris;
using graphics::Bitmap;
using graphics::DefaultTextMeasurer;

namespace {

void FillBarData(CMyReport& report) {
  FreeChartData(report);
  report.m_bSeries = true;
  report.ParseColorPalette(IDS_BARS_PALETTE);
  for (int index = 0; index < 12; ++index) {
    CString label;
    label.Format(u"Category %d", index + 1);
    auto category = std::make_unique<CChartCategory>(label);
    for (int series = 0; series < 3; ++series) {
      CString caption;
      caption.Format(u"Series %d", series + 1);
      CChartPoint* point = category->AddPoint(caption, caption);
      point->m_color = report.m_arrColors[series];
      point->m_value = (index * 37 + series * 11) % 90 + 10;
      point->m_bEmpty = false;
    }
    report.m_arrCategories.Add(std::move(category));
  }
}

using Layout = void (*)(CMyReport*, const graphics::TextMeasurer&);
using Draw = void (*)(Bitmap&, const CMyReport*);

bool RenderLaidOut(CMyReport& report, bool horizontal, Layout layout, Draw draw, const CString& path) {
  FillBarData(report);
  ComputeValueAxis(&report, horizontal, DefaultTextMeasurer());
  layout(&report, DefaultTextMeasurer());
  const RECT picture = PlaceAxisChart(report, DefaultTextMeasurer());
  return SaveChartPicture(report, picture.right, picture.bottom, path, [&](Bitmap& bitmap) { draw(bitmap, &report); });
}

void ConfigureBars(CMyReport& report) {
  report.SetValue(IDS_DISPLAY_LEGEND, u"1");
  report.SetValue(IDS_DISPLAY_LABELS, u"1");
  report.SetValue(IDS_BARS_GRADIENT_TYPE, u"Left To Right");
  report.SetValue(IDS_CHART_SIZE, u"300");
  report.SetValue(IDS_AXIS_TITLE, u"Unit Sales");
}

void SaveSamples(const std::string& folder) {
  CMyReport bars;
  ConfigureBars(bars);
  RenderLaidOut(bars, true, LayoutBarChart, DrawBarChart, CString(folder + "/bar.png"));
  CMyReport columns;
  ConfigureBars(columns);
  columns.SetValue(IDS_BARS_GRADIENT_TYPE, u"Downward");
  RenderLaidOut(columns, false, LayoutColumnChart, DrawColumnChart, CString(folder + "/column.png"));
  CMyReport lines;
  ConfigureBars(lines);
  RenderLaidOut(lines, false, LayoutLineChart, DrawLineChart, CString(folder + "/line.png"));
  lines.SetValue(IDS_VERTICAL_TITLES, u"1");
  RenderLaidOut(lines, false, LayoutLineChart, DrawLineChart, CString(folder + "/line_vertical.png"));
  CMyReport pie;
  pie.SetValue(IDS_DISPLAY_LEGEND, u"1");
  pie.SetValue(IDS_LEADER_LENGTH, u"5");
  pie.ParseColorPalette(IDS_PIES_PALETTE);
  const double values[] = {120, 80, 45, 30, 12, 6, 3, 2, 1};
  for (int index = 0; index < 9; ++index) {
    CString caption;
    caption.Format(u"Slice number %d", index + 1);
    AddPieSlice(pie, caption, u"", pie.m_arrColors[index], caption, values[index]);
  }
  ComputePieAngles(pie);
  const int radius = PieRadius(pie);
  const RECT bounds = LayoutPieChart(pie, radius, DefaultTextMeasurer());
  SaveChartPicture(pie, bounds.right - bounds.left, bounds.bottom - bounds.top, CString(folder + "/pie.png"),
                   [&](Bitmap& bitmap) { DrawPieChart(bitmap, pie, radius, POINT{-bounds.left, -bounds.top}); });
}

double MatplotlibMilliseconds(int count, const std::filesystem::path& folder) {
  const std::filesystem::path output = folder / "matplotlib.txt";
  core::ProcessOptions options;
  options.argv = {u"/usr/bin/python3", PELMARIS_BENCH_SCRIPT, CString(std::to_string(count)), CString(folder.string())};
  options.stdout_file = CString(output.string());
  core::Process python;
  if (!python.Start(options) || python.Wait() != 0) return -1;
  std::FILE* file = std::fopen(output.c_str(), "r");
  double milliseconds = -1;
  if (file != nullptr) {
    if (std::fscanf(file, "%lf", &milliseconds) != 1) milliseconds = -1;
    std::fclose(file);
  }
  return milliseconds;
}

double GraphicsFillMilliseconds(int fills) {
  Bitmap bitmap(1000, 1000);
  graphics::Graphics canvas(bitmap);
  const auto brush = graphics::Brush::LinearGradient({0, 0, 1000, 1000}, 0xFFFF0000, 0xFF0000FF,
                                                     graphics::LinearGradientMode::Horizontal);
  const auto start = bench::Clock::now();
  // Pixel centres are integer coordinates: the whole picture starts half a pixel before 0.
  for (int fill = 0; fill < fills; ++fill) canvas.FillRectangle(brush, {-0.5f, -0.5f, 1000, 1000});
  cairo_surface_flush(bitmap.Surface());
  return bench::MillisecondsSince(start);
}

double CairoFillMilliseconds(int fills) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 1000);
  cairo_t* cairo = cairo_create(surface);
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, 1000, 0);
  cairo_pattern_add_color_stop_rgba(pattern, 0, 1, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(pattern, 1, 0, 0, 1, 1);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  const auto start = bench::Clock::now();
  for (int fill = 0; fill < fills; ++fill) {
    cairo_rectangle(cairo, 0, 0, 1000, 1000);
    cairo_set_source(cairo, pattern);
    cairo_fill(cairo);
  }
  cairo_surface_flush(surface);
  const double milliseconds = bench::MillisecondsSince(start);
  cairo_pattern_destroy(pattern);
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
  return milliseconds;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 100;
  std::string save_folder;
  for (int arg = 1; arg < argc; ++arg) {
    if (std::strcmp(argv[arg], "--save") == 0 && arg + 1 < argc) {
      save_folder = argv[++arg];
    } else {
      count = std::max(1, std::atoi(argv[arg]));
    }
  }
  if (!save_folder.empty()) SaveSamples(save_folder);

  bench::ScratchFolder scratch("chart_bench");
  CMyReport report;
  ConfigureBars(report);
  RenderLaidOut(report, true, LayoutBarChart, DrawBarChart, CString((scratch.Path() / "warm.png").string()));
  const auto start = bench::Clock::now();
  for (int chart = 0; chart < count; ++chart) {
    const CString path((scratch.Path() / ("bars_" + std::to_string(chart) + ".png")).string());
    if (!RenderLaidOut(report, true, LayoutBarChart, DrawBarChart, path)) {
      std::fprintf(stderr, "chart_bench: %s\n", report.m_strError.ToUtf8().c_str());
      return 1;
    }
  }
  const double ours = bench::MillisecondsSince(start);
  std::printf("dashboard engine: %d bar charts in %.1f ms, %.1f charts/s\n", count, ours, count * 1000.0 / ours);
  const double peer = MatplotlibMilliseconds(count, scratch.Path());
  if (peer > 0) {
    std::printf("matplotlib (Agg): %d bar charts in %.1f ms, %.1f charts/s\n", count, peer, count * 1000.0 / peer);
    std::printf("ratio: %.1fx matplotlib (target: at least 5x)\n", peer / ours);
  } else {
    std::printf("matplotlib: not available (/usr/bin/python3 with python3-matplotlib)\n");
  }

  // Interleaved rounds, the best of each: other load on the machine hits both alike.
  constexpr int kFills = 40;
  constexpr int kRounds = 7;
  double graphics_fill = 1e300;
  double cairo_fill = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    graphics_fill = std::min(graphics_fill, GraphicsFillMilliseconds(kFills));
    cairo_fill = std::min(cairo_fill, CairoFillMilliseconds(kFills));
  }
  std::printf("gradient fill 1000 x 1000: platform/graphics %.3f ms, raw cairo %.3f ms, ratio %.2f (target: within 1.2)\n",
              graphics_fill / kFills, cairo_fill / kFills, graphics_fill / cairo_fill);
  return 0;
}
