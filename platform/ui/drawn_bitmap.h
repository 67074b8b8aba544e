#pragma once
#include <functional>

#include <wx/bitmap.h>
#include <wx/graphics.h>

namespace pelmaris::ui {

// A square bitmap, transparent but for what draw paints on it.
wxBitmap DrawnBitmap(int size, const std::function<void(wxGraphicsContext&)>& draw);

}  // namespace pelmaris::ui
