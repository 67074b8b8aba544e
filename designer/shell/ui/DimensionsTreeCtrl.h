#pragma once
// The tree inside the project view: dimensions with their levels, measures and calculated
// members. It puts the objects the builders make at their sorted place, numbers the level
// images, selects on a right click and asks its view for the context menu.
#include <wx/treectrl.h>

#include "designer/model/TarnwickDoc.h"

class CProjectView;

class CDimensionsTreeCtrl : public wxTreeCtrl {
  wxDECLARE_CLASS(CDimensionsTreeCtrl);

 public:
  static constexpr int kControlId = 1062;

  CDimensionsTreeCtrl(wxWindow* parent, CTarnwickDoc* doc, CProjectView* view);

  // The model object of an item; null for the root and the folders.
  static void* GetObject(const wxTreeCtrl& tree, const wxTreeItemId& item);
  void* GetObject(const wxTreeItemId& item) const { return GetObject(*this, item); }
  wxTreeItemId AppendObject(const wxTreeItemId& parent, const CString& text, int image, void* object);
  wxTreeItemId InsertObject(const wxTreeItemId& parent, size_t before, const CString& text, int image, void* object);
  // The first item below start (depth first) whose object is object.
  wxTreeItemId FindItem(const wxTreeItemId& start, const void* object) const;
  std::vector<wxTreeItemId> Children(const wxTreeItemId& item) const;

  // Levels show their depth: 12, 13, 14 ... in order; past the sixteenth the last picture.
  void RenumberLevelImages(const wxTreeItemId& item);
  static int LevelImage(int index);
  static int DimensionImage(const CDimension& dimension);

  // The builders: the model's part, then the item at its place, shown and selected.
  void AddDimensionFromField(const CField& field);
  void AddTimeDimensionFromField(const CField& field, const CString& keyword);
  void AddLevelFromField(const wxTreeItemId& dimension_item, CDimension& dimension, const CField& field);
  void AddTimeLevel(const wxTreeItemId& dimension_item, CDimension& dimension, const CField& field,
                    const CString& keyword);
  void AddMeasureFromField(CField& field, int code);
  // Re-binding by a drop: the item of a measure shows its new caption.
  void SetLevelFromField(CLevel& level, const CField& field);
  void SetMeasureFromField(CMeasure& measure, const CField& field, int code);

  wxTreeItemId InsertDimensionItem(CDimension& dimension);
  wxTreeItemId InsertMeasureItem(CMeasure& measure);
  wxTreeItemId AppendLevelItem(const wxTreeItemId& dimension_item, CLevel& level);

  CTarnwickDoc* m_pDoc;
  CProjectView* m_pView;
  wxTreeItemId m_hMeasures;
  wxTreeItemId m_hDimensions;
  wxTreeItemId m_hCalculatedMembers;

 private:
  void OnRightDown(wxMouseEvent& event);
  void OnRightUp(wxMouseEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void RequestContextMenu();
  void ShowAndSelect(const wxTreeItemId& item);
};
