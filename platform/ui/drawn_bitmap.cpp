#include "platform/ui/drawn_bitmap.h"

#include <algorithm>
#include <memory>

#include <wx/image.h>

namespace pelmaris::ui {

wxBitmap DrawnBitmap(int size, const std::function<void(wxGraphicsContext&)>& draw) {
  wxImage image(size, size);
  image.InitAlpha();
  std::fill_n(image.GetAlpha(), size * size, 0);
  {
    // The context writes into the image when it goes.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    draw(*gc);
  }
  return wxBitmap(image);
}

}  // namespace pelmaris::ui
