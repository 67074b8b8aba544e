/*
 * Draws shapes and text on a Bitmap through a cairo context. Shape methods lay a path in the
 * context, then Fill or Stroke sets the colour and paints it, which also clears the path.
 * Transform and smoothing stay in the context from call to call, while Clear and DrawString save
 * and restore what they change.
 */
#include "platform/graphics/graphics.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/text_layout.h"

namespace pelmaris::graphics {

namespace {

// GDI+ puts pixel centres on integer coordinates, cairo on half-integers.
constexpr double kPixelCentre = 0.5;

}  // namespace

// ResetTransform sets the half-pixel shift, which a new context lacks.
Graphics::Graphics(Bitmap& bitmap) : cairo_(cairo_create(bitmap.Surface())) { ResetTransform(); }

Graphics::~Graphics() { cairo_destroy(cairo_); }

void Graphics::Clear(Argb colour) {
  cairo_save(cairo_);
  // SOURCE replaces the pixels instead of blending, so clearing with a transparent colour really
  // empties the picture.
  cairo_set_operator(cairo_, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cairo_, RedOf(colour) / 255.0, GreenOf(colour) / 255.0, BlueOf(colour) / 255.0,
                        AlphaOf(colour) / 255.0);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
}

void Graphics::SetSmoothing(bool antialias) {
  // Affects shapes only; cairo takes the antialiasing of text from its font options.
  cairo_set_antialias(cairo_, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

void Graphics::TranslateTransform(float dx, float dy) { cairo_translate(cairo_, dx, dy); }

// Cairo applies the newest transform to coordinates first, so a rotation after a translation turns
// about the translated origin. With y pointing down, positive angles turn clockwise.
void Graphics::RotateTransform(float degrees) { cairo_rotate(cairo_, degrees * std::numbers::pi / 180.0); }

void Graphics::ResetTransform() {
  cairo_identity_matrix(cairo_);
  // With this shift a one-pixel line at y = 3 is centred on 3.5 and covers exactly 3 to 4.
  cairo_translate(cairo_, kPixelCentre, kPixelCentre);
}

void Graphics::Fill(const Brush& brush) {
  // Cairo ties the pattern to the transform in force now, so gradients move and turn with the
  // shape.
  cairo_set_source(cairo_, brush.Pattern());
  // Where figures of one path overlap an even number of times, the area stays unfilled.
  cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cairo_);
}

void Graphics::Stroke(const Pen& pen) {
  cairo_set_source_rgba(cairo_, RedOf(pen.colour) / 255.0, GreenOf(pen.colour) / 255.0, BlueOf(pen.colour) / 255.0,
                        AlphaOf(pen.colour) / 255.0);
  // A width of 0 or less draws one unit wide.
  cairo_set_line_width(cairo_, pen.width > 0 ? pen.width : 1.0);
  cairo_stroke(cairo_);
}

void Graphics::FillRectangle(const Brush& brush, const RectF& rect) {
  cairo_new_path(cairo_);
  cairo_rectangle(cairo_, rect.x, rect.y, rect.width, rect.height);
  Fill(brush);
}

void Graphics::DrawRectangle(const Pen& pen, const RectF& rect) {
  cairo_new_path(cairo_);
  // The outline is centred on the edges, so a rectangle of width 10 with a one-pixel pen covers 11
  // columns.
  cairo_rectangle(cairo_, rect.x, rect.y, rect.width, rect.height);
  Stroke(pen);
}

void Graphics::FillEllipse(const Brush& brush, const RectF& box) {
  Path path;
  path.AddArc(box, 0, 360);
  // Joins the ends of the arc, so the outline has no open ends at the starting point.
  path.CloseFigure();
  FillPath(brush, path);
}

void Graphics::DrawEllipse(const Pen& pen, const RectF& box) {
  Path path;
  path.AddArc(box, 0, 360);
  path.CloseFigure();
  DrawPath(pen, path);
}

void Graphics::FillPie(const Brush& brush, const RectF& box, float start_degrees, float sweep_degrees) {
  Path path;
  path.AddPie(box, start_degrees, sweep_degrees);
  FillPath(brush, path);
}

void Graphics::FillPath(const Brush& brush, const Path& path) {
  path.Replay(cairo_);
  Fill(brush);
}

void Graphics::DrawPath(const Pen& pen, const Path& path) {
  path.Replay(cairo_);
  Stroke(pen);
}

void Graphics::DrawLine(const Pen& pen, PointF from, PointF to) {
  cairo_new_path(cairo_);
  cairo_move_to(cairo_, from.x, from.y);
  cairo_line_to(cairo_, to.x, to.y);
  Stroke(pen);
}

void Graphics::DrawString(const CString& text, const Font* font, const Brush& brush, const RectF& box,
                          StringAlignment alignment) {
  if (font == nullptr || text.IsEmpty()) return;
  // Text is placed by its box, not by pixel centres.
  cairo_save(cairo_);
  // Takes the half-pixel shift back for the text alone; the restore below brings it in again.
  cairo_translate(cairo_, -kPixelCentre, -kPixelCentre);
  PangoLayout* layout = CreateTextLayout(text, *font, box.width, static_cast<int>(alignment));
  cairo_move_to(cairo_, box.x, box.y);
  // Set after the shift, so a gradient lines up with the text box.
  cairo_set_source(cairo_, brush.Pattern());
  pango_cairo_show_layout(cairo_, layout);
  g_object_unref(layout);
  cairo_restore(cairo_);
}

}  // namespace pelmaris::graphics
