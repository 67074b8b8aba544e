#include "platform/graphics/path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelmaris::graphics {

namespace {

constexpr double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

PointF ArcPoint(const RectF& box, double degrees) {
  return PointF{static_cast<float>(box.x + box.width / 2.0 + std::cos(Radians(degrees)) * box.width / 2.0),
                static_cast<float>(box.y + box.height / 2.0 + std::sin(Radians(degrees)) * box.height / 2.0)};
}

void ReplayArc(cairo_t* cairo, const RectF& box, float start, float sweep, bool connect) {
  if (box.width <= 0 || box.height <= 0) return;
  const PointF first = ArcPoint(box, start);
  if (connect && cairo_has_current_point(cairo)) {
    cairo_line_to(cairo, first.x, first.y);
  } else {
    cairo_move_to(cairo, first.x, first.y);
  }
  cairo_save(cairo);
  cairo_translate(cairo, box.x + box.width / 2.0, box.y + box.height / 2.0);
  cairo_scale(cairo, box.width / 2.0, box.height / 2.0);
  if (sweep >= 0) {
    cairo_arc(cairo, 0, 0, 1, Radians(start), Radians(start + sweep));
  } else {
    cairo_arc_negative(cairo, 0, 0, 1, Radians(start), Radians(start + sweep));
  }
  cairo_restore(cairo);
}

}  // namespace

void Path::Reset() {
  ops_.clear();
  figure_open_ = false;
}

void Path::AddArc(const RectF& box, float start_degrees, float sweep_degrees) {
  ops_.push_back(Op{Kind::Arc, box, start_degrees, sweep_degrees, {}, {}});
  figure_open_ = true;
}

void Path::AddPie(const RectF& box, float start_degrees, float sweep_degrees) {
  const PointF centre{box.x + box.width / 2.0f, box.y + box.height / 2.0f};
  if (figure_open_) CloseFigure();
  ops_.push_back(Op{Kind::MoveTo, {}, 0, 0, centre, centre});
  ops_.push_back(Op{Kind::Arc, box, start_degrees, sweep_degrees, {}, {}});
  CloseFigure();
}

void Path::AddLine(PointF from, PointF to) {
  ops_.push_back(Op{Kind::Line, {}, 0, 0, from, to});
  figure_open_ = true;
}

void Path::CloseFigure() {
  ops_.push_back(Op{Kind::Close, {}, 0, 0, {}, {}});
  figure_open_ = false;
}

void Path::Replay(cairo_t* cairo) const {
  cairo_new_path(cairo);
  bool connect = false;  // within a figure, each piece joins the previous one
  for (const Op& op : ops_) {
    switch (op.kind) {
      case Kind::MoveTo:
        cairo_move_to(cairo, op.to.x, op.to.y);
        connect = true;
        break;
      case Kind::Arc:
        ReplayArc(cairo, op.box, op.start, op.sweep, connect);
        connect = true;
        break;
      case Kind::Line:
        if (connect && cairo_has_current_point(cairo)) {
          cairo_line_to(cairo, op.from.x, op.from.y);
        } else {
          cairo_move_to(cairo, op.from.x, op.from.y);
        }
        cairo_line_to(cairo, op.to.x, op.to.y);
        connect = true;
        break;
      case Kind::Close:
        cairo_close_path(cairo);
        connect = false;
        break;
    }
  }
}

float Path::FarthestDistance(PointF centre) const {
  float farthest = 0;
  auto consider = [&](PointF point) {
    farthest = std::max(farthest, std::hypot(point.x - centre.x, point.y - centre.y));
  };
  for (const Op& op : ops_) {
    if (op.kind == Kind::Arc) {
      constexpr int kSteps = 64;
      for (int step = 0; step <= kSteps; ++step) consider(ArcPoint(op.box, op.start + op.sweep * step / kSteps));
    } else if (op.kind != Kind::Close) {
      consider(op.from);
      consider(op.to);
    }
  }
  return farthest;
}

}  // namespace pelmaris::graphics
