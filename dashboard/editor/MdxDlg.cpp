/*
 * Shows the contents of a cube file as a tree and keeps the dialog's window and splitter
 * placement. FillCubeTree opens the file, reads cubes, dimensions and measures from the catalog
 * and leaves the connection in m_cube. ExpandTreeItem queries deeper members over that connection,
 * so the tree has to be filled first. The dimension-to-cube list made during the fill tells
 * ExpansionQuery which cube to name. SavePlacement writes the profile values that SavedWindowRect
 * and RestoreSplitter read back.
 */
#include "dashboard/editor/MdxDlg.h"

#include <filesystem>

#include "dashboard/editor/EditorCore.h"
#include "dashboard/engine/ReportQuery.h"
#include "platform/core/dispatch.h"
#include "platform/core/exceptions.h"
#include "platform/core/profile.h"
#include "platform/core/ui_services.h"
#include "platform/olap/adomd_catalog.h"
#include "platform/olap/mdx/bracket_name.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/leaf_flags_query.h"
#include "platform/olap/mdx/open_cubes.h"

using pelmaris::core::Dispatch;
using pelmaris::core::Variant;
using pelmaris::olap::mdx::BracketName;

namespace {

// Late-bound calls on the catalog objects.
Variant Call(const Variant& object, std::u16string_view name, std::vector<Variant> args = {}) {
  // A value that is not an object becomes a DispatchError here, so a broken catalog chain ends in
  // the caller's catch and not in a null call.
  Dispatch* target = object.IsObject() ? object.GetObject().get() : nullptr;
  if (!target) throw pelmaris::core::DispatchError(pelmaris::core::dispatch_errors::kTypeMismatch, u"Object required");
  return target->Invoke(target->GetIdOfName(CString(name)), pelmaris::core::InvokeKind::PropertyGet, args);
}

int CountOf(const Variant& collection) { return static_cast<int>(Call(collection, u"Count").Int()); }
Variant ItemAt(const Variant& collection, int index) { return Call(collection, u"Item", {Variant(index)}); }
CString NameOf(const Variant& object) { return Call(object, u"Name").GetString(); }

// Lists the members of every hierarchy and level in one flat row of leaves. They are loaded at
// once because NeedsExpansionQuery turns "[Measures]" down, so no later query would fetch them.
void AddMeasures(const Variant& dimension, SCubeTreeItem& item) {
  const Variant hierarchies = Call(dimension, u"Hierarchies");
  for (int hierarchy_idx = 0; hierarchy_idx < CountOf(hierarchies); ++hierarchy_idx) {
    const Variant levels = Call(ItemAt(hierarchies, hierarchy_idx), u"Levels");
    for (int level_idx = 0; level_idx < CountOf(levels); ++level_idx) {
      const Variant members = Call(ItemAt(levels, level_idx), u"Members");
      for (int member_idx = 0; member_idx < CountOf(members); ++member_idx) {
        const CString name = NameOf(ItemAt(members, member_idx));
        item.children.push_back({name, u"[Measures]." + BracketName(name), false, false, {}});
      }
    }
  }
}

}  // namespace

CMdxDlg::CMdxDlg(const CString& cube_path) : CDialogLogic(IDD), m_strCubePath(cube_path) {}

// The path is quoted in the connection string, so that a ";" in it names a file and never
// adds connection properties (CreateCube would build a cube).
std::vector<SCubeTreeItem> CMdxDlg::FillCubeTree() {
  std::vector<SCubeTreeItem> tree;
  m_cubeOfDimension.clear();
  std::error_code error;
  // The error_code form reports a bad path as false without throwing, so a missing file never
  // reaches the connection.
  if (m_strCubePath.IsEmpty() || !std::filesystem::is_regular_file(m_strCubePath.ToUtf8(), error)) return tree;
  try {
    m_cube = pelmaris::olap::mdx::OpenCubeOfConnection(pelmaris::olap::mdx::CubeConnectionString(m_strCubePath));
  } catch (const std::exception&) {
    return tree;  // a missing or damaged cube leaves the tree empty, as a refused connection does
  }
  try {
    const Variant catalog(pelmaris::olap::NewCatalogObject(m_cube));
    const Variant cube_defs = Call(catalog, u"CubeDefs");
    for (int cube_idx = 0; cube_idx < CountOf(cube_defs); ++cube_idx) {
      const Variant cube_def = ItemAt(cube_defs, cube_idx);
      // After the loop this holds the last cube's name, which ExpansionQuery uses when no
      // dimension matches.
      m_strCubeName = NameOf(cube_def);
      tree.push_back({m_strCubeName, BracketName(m_strCubeName), true, true, {}});
      const Variant dimensions = Call(cube_def, u"Dimensions");
      for (int dimension_idx = 0; dimension_idx < CountOf(dimensions); ++dimension_idx) {
        const Variant dimension = ItemAt(dimensions, dimension_idx);
        const CString name = NameOf(dimension);
        SCubeTreeItem item{name, BracketName(name), true, false, {}};
        // Has to come before the item is moved into the tree, as its data is still needed here.
        m_cubeOfDimension.emplace_back(item.data, m_strCubeName);
        if (name.CompareNoCase(u"measures") == 0) AddMeasures(dimension, item);
        tree.back().children.push_back(std::move(item));
      }
    }
  } catch (const std::exception& failure) {
    // Nodes read before the failure stay in the tree that is returned.
    AfxMessageBox(CString(failure.what()));
  }
  return tree;
}

// Refuses root items, which are the cubes whose dimensions are already loaded, items expanded
// before, items without data and the measures.
bool CMdxDlg::NeedsExpansionQuery(const CString& data, bool has_parent, bool expanded_once) {
  return has_parent && !expanded_once && !data.IsEmpty() && data.CompareNoCase(u"[Measures]") != 0;
}

// The cube is the expanded item's own cube (its dimension's), its name bracketed.
CString CMdxDlg::ExpansionQuery(const CString& data) const {
  const CString dimension = DimensionOfUniqueName(data);
  CString cube = m_strCubeName;
  for (const auto& [dimension_data, cube_name] : m_cubeOfDimension) {
    // The stored data is the bracketed name, so the bare dimension name gets its brackets back
    // before the comparison.
    if (dimension_data == u"[" + dimension + u"]") cube = cube_name;
  }
  return pelmaris::olap::mdx::LeafFlagsQuery(data, cube);
}

// No value means that the query failed and the user was told; an empty list means that it ran but
// gave no children.
std::optional<std::vector<SCubeTreeItem>> CMdxDlg::ExpandTreeItem(const CString& data) {
  const CString query = ExpansionQuery(data);
  CWaitCursor wait;
  std::optional<pelmaris::olap::mdx::Cellset> result;
  try {
    // Thrown so that a missing connection ends in the same message as a failed query.
    if (!m_cube) throw std::runtime_error("no cube");
    result = pelmaris::olap::mdx::ExecuteQuery(*m_cube, query.Str());
  } catch (const std::exception&) {
    AfxMessageBox(query + u" failed");
    return std::nullopt;
  }
  std::vector<SCubeTreeItem> children;
  if (result->Axes().size() != 1) return children;
  const auto& positions = result->Axes()[0].positions;
  for (std::size_t idx = 0; idx < positions.size(); ++idx) {
    // Skips the position but still advances idx, which must stay in step with the cell numbers.
    if (positions[idx].members.empty()) continue;
    const auto& member = positions[idx].members.front();
    // With a single axis, the cell number equals the position's index.
    const auto* cell = result->Item(static_cast<int>(idx));
    // Only an integer 1 marks a leaf. A missing cell or another type leaves the member expandable,
    // so a doubtful one can still be opened.
    const bool leaf = cell && cell->value.Type() == pelmaris::core::VarType::I4 && cell->value.Int() == 1;
    children.push_back({member.caption, member.unique_name, !leaf, false, {}});
  }
  return children;
}

CString CMdxDlg::DimensionOfUniqueName(const CString& unique_name) {
  return pelmaris::olap::mdx::DimensionNameOfUniqueName(unique_name);
}

// Centres the splitter on x, keeping it at least 30 pixels inside both margins. A 5-pixel bar
// moved to x = 200 spans 198 to 203. False means that nothing moved.
bool CMdxDlg::MoveSplitter(int x, int client_width) {
  if (x < m_nLeftMargin + 30 || x > client_width - m_nRightMargin - 30) return false;
  const int width = m_rcSplitter.Width();
  SRect moved = m_rcSplitter;
  moved.left = x - width / 2;
  moved.right = moved.left + width;
  if (moved == m_rcSplitter) return false;
  m_rcSplitter = moved;
  return true;
}

std::optional<SRect> CMdxDlg::SavedWindowRect(const std::vector<SRect>& displays) const {
  using pelmaris::core::GetProfileInt;
  // INT32_MIN stands for a value not stored, because -1 and other negative coordinates are valid
  // on a display left of or above the main one.
  const int left = GetProfileInt(u"MdxDialog", u"Left", INT32_MIN);
  const int top = GetProfileInt(u"MdxDialog", u"Top", INT32_MIN);
  const int width = GetProfileInt(u"MdxDialog", u"Width", -1);
  const int height = GetProfileInt(u"MdxDialog", u"Height", -1);
  if (left == INT32_MIN || top == INT32_MIN || width <= 0 || height <= 0) return std::nullopt;
  const SRect rect{left, top, left + width, top + height};
  for (const SRect& display : displays) {
    // One overlapping display is enough; without any, the saved place is dropped so that the
    // window does not open out of sight.
    if (rect.Intersects(display)) return rect;
  }
  return std::nullopt;
}

void CMdxDlg::RestoreSplitter(int window_width) {
  const int centre = (m_rcSplitter.left + m_rcSplitter.right) / 2;
  // The current centre is the default, so without a stored value the shift below is 0.
  const int saved = pelmaris::core::GetProfileInt(u"MdxDialog", u"SplitterPosition", centre);
  if (saved <= 10 || saved >= window_width - 10) return;
  // Both edges shift by the same amount, which keeps the width: centre 200 and saved 260 move each
  // by 60.
  m_rcSplitter.left += saved - centre;
  m_rcSplitter.right += saved - centre;
}

void CMdxDlg::SavePlacement(const SRect& window_rect) const {
  using pelmaris::core::WriteProfileInt;
  WriteProfileInt(u"MdxDialog", u"Left", window_rect.left);
  WriteProfileInt(u"MdxDialog", u"Top", window_rect.top);
  WriteProfileInt(u"MdxDialog", u"Width", window_rect.Width());
  WriteProfileInt(u"MdxDialog", u"Height", window_rect.Height());
  // The centre is stored, matching what RestoreSplitter compares with.
  WriteProfileInt(u"MdxDialog", u"SplitterPosition", (m_rcSplitter.left + m_rcSplitter.right) / 2);
}

void CMdxDlg::TakeEditorText(const CEditorCore& editor) { m_strMDX = editor.GetWholeText(); }
