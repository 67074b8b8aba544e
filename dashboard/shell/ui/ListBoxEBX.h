#pragma once
// An owner-drawn list whose items are coloured rectangles, each with its own record of
// colours and text format.
#include <vector>

#include <wx/vlbox.h>

#include "platform/core/window_types.h"

// Stands for a system colour in either colour field: the window colour as background, the
// window-text colour as text.
inline constexpr unsigned SYSTEM_COLOR_MARKER = 17000000;

struct ListItemRecord {
  unsigned colour = 0;  // COLORREF
  unsigned textColour = SYSTEM_COLOR_MARKER;
  unsigned formatA = 0;
  unsigned formatB = 4;  // vertically centred
  bool enabled = true;
  unsigned reserved = 0;
};

class CListBoxEBX : public wxVListBox {
 public:
  CListBoxEBX(wxWindow* parent, wxWindowID id);

  // index -1: the selected item. Null when there is no such item.
  ListItemRecord* GetItemRecord(int index);
  // index 0 to the count; the index, or -1 when out of range.
  int InsertColorItem(int index, unsigned colour);
  bool DeleteFirstItem();
  void DeleteAllItems();
  int GetCount() const { return static_cast<int>(m_records.size()); }

  int m_nItemHeight = 0;

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t index) const override;
  wxCoord OnMeasureItem(size_t index) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t index) const override;

 private:
  std::vector<ListItemRecord> m_records;
};
