#pragma once
// The MDX query dialog's logic: the report's query, its cube's tree (cubes, dimensions,
// measures, and members on first expansion), the splitter bar and the saved placement.
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/dialog_logic.h"
#include "platform/olap/cube_model.h"

class CEditorCore;

// One item of the cube tree: its text, its item data (a unique name) and how it shows.
struct SCubeTreeItem {
  CString text;
  CString data;
  bool has_button = false;
  bool bold = false;
  std::vector<SCubeTreeItem> children;
};

// Placement of a window or bar, in screen or client pixels.
struct SRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Intersects(const SRect& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  friend bool operator==(const SRect&, const SRect&) = default;
};

class CMdxDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 400;
  static constexpr int IDC_TREE = 1005, IDC_EDITOR = 1001, IDC_PLACEHOLDER = 1006;

  explicit CMdxDlg(const CString& cube_path);

  // The cube's tree: empty when the file is missing or cannot be opened; a catalog error
  // after the cube opened shows one message and keeps what was read.
  std::vector<SCubeTreeItem> FillCubeTree();
  // Whether the first expansion of an item runs a query: only dimension and member items
  // (they have a parent), never the Measures dimension, whose measures the catalog gave.
  static bool NeedsExpansionQuery(const CString& data, bool has_parent, bool expanded_once);
  // The query that lists an item's children with their leaf flags.
  CString ExpansionQuery(const CString& data) const;
  // The children of an item; nothing (after the message "<query> failed") when the query fails.
  std::optional<std::vector<SCubeTreeItem>> ExpandTreeItem(const CString& data);
  static CString DimensionOfUniqueName(const CString& unique_name);

  // Splitter bar (client coordinates): moved by a drag, kept 30 pixels from either side.
  bool MoveSplitter(int x, int client_width);
  // The saved placement, when it intersects one of the displays; the splitter's saved centre
  // when it lies more than 10 pixels inside the window.
  std::optional<SRect> SavedWindowRect(const std::vector<SRect>& displays) const;
  void RestoreSplitter(int window_width);
  void SavePlacement(const SRect& window_rect) const;
  // The editor's whole text becomes the query (the window calls it when it goes).
  void TakeEditorText(const CEditorCore& editor);

  CString m_strCubePath;
  CString m_strCubeName;
  CString m_strMDX;
  SRect m_rcSplitter;
  int m_nPaneTop = 0;
  int m_nLeftMargin = 0, m_nRightMargin = 0, m_nBottomMargin = 0;
  bool m_bDragging = false;

 private:
  std::shared_ptr<const pelmaris::olap::Cube> m_cube;
  // The cube name of each cube item, by its item data, for the expansion query.
  std::vector<std::pair<CString, CString>> m_cubeOfDimension;
};
