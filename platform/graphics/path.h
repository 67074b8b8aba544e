#pragma once
// A figure of arcs and lines, replayed onto a cairo context when filled or stroked.
#include <vector>

#include "platform/graphics/types.h"

typedef struct _cairo cairo_t;

namespace pelmaris::graphics {

class Path {
 public:
  void Reset();
  // An arc of the ellipse inscribed in box, angles in degrees clockwise from the x axis.
  void AddArc(const RectF& box, float start_degrees, float sweep_degrees);
  // A wedge: the centre of box, the arc, back to the centre.
  void AddPie(const RectF& box, float start_degrees, float sweep_degrees);
  void AddLine(PointF from, PointF to);
  void CloseFigure();

  void Replay(cairo_t* cairo) const;
  // The point of the figure farthest from centre (for path gradients).
  float FarthestDistance(PointF centre) const;

 private:
  enum class Kind { Arc, Line, Close, MoveTo };
  struct Op {
    Kind kind;
    RectF box;
    float start = 0;
    float sweep = 0;
    PointF from;
    PointF to;
  };
  std::vector<Op> ops_;
  bool figure_open_ = false;
};

}  // namespace pelmaris::graphics
