/*
 * Moves values between a list of unplaced ones and named groups, working on plain copies until OK.
 * OnInitDialog builds m_groups and m_values from m_arrAssociations and the values file; OnOK
 * rebuilds the associations, which StoreToStep then moves into the step. Selections, the default
 * mark and the edit request are indexes into these vectors, so commands that remove entries must
 * reset or shift them. Commands finish with Changed(), which raises the version and recomputes the
 * buttons from the new state.
 */
#include "designer/transform/OneToOneMappingDlg.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <unordered_set>

#include "designer/sources/ValuesFile.h"

namespace {

constexpr char16_t kNewGroupPrefix[] = u"New Group ";
// Must equal the length of kNewGroupPrefix without its terminator, because names are cut at this
// position for both the comparison and the number.
constexpr int kNewGroupPrefixLength = 10;

// The leading digits of text as a number that cannot overflow (saturates).
long long LeadingNumber(const CString& text) {
  long long number = 0;
  for (int char_idx = 0; char_idx < text.GetLength(); ++char_idx) {
    const char16_t c = text[char_idx];
    if (c < u'0' || c > u'9') break;
    // One below the maximum, so that MakeNewGroupName can still add 1 without overflow.
    if (number > (LLONG_MAX - 9) / 10) return LLONG_MAX - 1;
    number = number * 10 + (c - u'0');
  }
  return number;
}

}  // namespace

void COneToOneMappingDlg::LoadFromStep(const CTransformationGroupOneToOneMapping& step) {
  m_strDefaultCategory = step.m_strDefaultCategory;
  m_arrAssociations.RemoveAll();
  for (const auto& category : step.m_arrCategories) {
    m_arrAssociations.Add(std::make_unique<COneToOneAssociation>(*category));
  }
}

// The associations are moved, not copied, so a second call would leave the step without
// categories.
void COneToOneMappingDlg::StoreToStep(CTransformationGroupOneToOneMapping& step) {
  step.m_strDefaultCategory = m_strDefaultCategory;
  step.m_arrCategories.RemoveAll();
  while (!m_arrAssociations.IsEmpty()) step.m_arrCategories.Add(m_arrAssociations.Release(0));
}

bool COneToOneMappingDlg::OnInitDialog() {
  m_groups.clear();
  m_values.clear();
  m_nDefaultGroup = -1;
  m_bDefaultDropped = false;
  // Holds the grouped values first and then the listed ones, so a value of the file that is
  // already in a group does not show up in the list.
  std::unordered_set<CString> shown;
  for (const auto& association : m_arrAssociations) {
    Group group{association->m_strCategory, {}, false};
    for (const CString& value : association->m_arrValues) {
      group.values.push_back(value);
      shown.insert(value);
    }
    // Of two groups named as the default, the later one is the default.
    if (group.name == m_strDefaultCategory) m_nDefaultGroup = static_cast<int>(m_groups.size());
    m_groups.push_back(std::move(group));
  }
  // Each value once: two rows of one value would give the step two entries for one key.
  for (CString& value : ReadValuesFile(m_strValuesFile)) {
    if (shown.insert(value).second) m_values.push_back(std::move(value));
  }
  Changed();
  return true;
}

// The default category has three outcomes. A marked group gives its current name, so a rename
// carries over. A mark the user took away gives an empty name. With neither, the loaded name
// stays, even if no group bears it.
bool COneToOneMappingDlg::OnOK() {
  if (m_nDefaultGroup >= 0) {
    m_strDefaultCategory = m_groups[static_cast<std::size_t>(m_nDefaultGroup)].name;
  } else if (m_bDefaultDropped) {
    m_strDefaultCategory.Empty();
  }
  m_arrAssociations.RemoveAll();
  std::unordered_set<CString> placed;
  for (const Group& group : m_groups) {
    auto association = std::make_unique<COneToOneAssociation>();
    association->m_strCategory = group.name;
    for (const CString& value : group.values) {
      // A group whose values were all placed earlier is still stored, with no values.
      if (placed.insert(value).second) association->m_arrValues.Add(value);
    }
    m_arrAssociations.Add(std::move(association));
  }
  return true;
}

// Numbers start at 1 and gaps are not filled: with "New Group 2" and "New Group 7" the next is
// "New Group 8". A name without digits after the prefix counts as 0 and has no effect.
CString COneToOneMappingDlg::MakeNewGroupName() const {
  long long next = 1;
  for (const Group& group : m_groups) {
    if (group.name.Left(kNewGroupPrefixLength) != kNewGroupPrefix) continue;
    const long long number = LeadingNumber(group.name.Mid(kNewGroupPrefixLength));
    if (number >= next) next = number + 1;
  }
  return kNewGroupPrefix + CString(std::to_string(next));
}

int COneToOneMappingDlg::AppendGroup(const CString& name) {
  m_groups.push_back(Group{name, {}, false});
  return static_cast<int>(m_groups.size()) - 1;
}

// May append to m_groups and so move its elements. Callers take references into m_groups after
// this call, not before.
int COneToOneMappingDlg::TargetGroup(TreeItem item, bool& created) {
  created = item.IsNone();
  return created ? AppendGroup(MakeNewGroupName()) : item.group;
}

void COneToOneMappingDlg::OnAddToGroup() {
  if (m_listSelection.empty()) return;
  bool created = false;
  const int target = TargetGroup(m_treeSelection, created);
  auto& values = m_groups[static_cast<std::size_t>(target)].values;
  // Values are copied in list order first, then erased from the last row up, so that the indexes
  // still to be used stay valid. This relies on the ascending, duplicate-free order
  // SetListSelection keeps.
  for (const int row : m_listSelection) values.push_back(m_values[static_cast<std::size_t>(row)]);
  for (auto row = m_listSelection.rbegin(); row != m_listSelection.rend(); ++row) m_values.erase(m_values.begin() + *row);
  m_groups[static_cast<std::size_t>(target)].expanded = true;
  m_listSelection.clear();
  Changed();
}

void COneToOneMappingDlg::ValuesBackToList(TreeItem item) {
  auto& values = m_groups[static_cast<std::size_t>(item.group)].values;
  if (!item.IsGroup()) {
    m_values.insert(m_values.begin(), values[static_cast<std::size_t>(item.value)]);
    values.erase(values.begin() + item.value);
    return;
  }
  // Each insert goes to the front, so the group's order is reversed: A, B, C arrive at the top of
  // the list as C, B, A.
  for (CString& value : values) m_values.insert(m_values.begin(), std::move(value));
  values.clear();
}

void COneToOneMappingDlg::OnRemoveFromGroup() {
  if (m_treeSelection.IsNone()) return;
  ValuesBackToList(m_treeSelection);
  // A value's index would now name the value after it, or none; a group's index is still right, so
  // an emptied group stays selected.
  if (!m_treeSelection.IsGroup()) m_treeSelection = {};
  m_listSelection.clear();
  Changed();
}

void COneToOneMappingDlg::OnDelete() {
  if (m_treeSelection.IsNone()) return;
  // The values must return to the list before the group is erased, or they would be lost with it.
  ValuesBackToList(m_treeSelection);
  if (m_treeSelection.IsGroup()) RemoveGroup(m_treeSelection.group);
  m_treeSelection = {};
  m_listSelection.clear();
  Changed();
}

// Keeps the default mark on the same group: with group 3 as the default, removing group 1 makes it
// 2. Removing the default group itself counts as taking the mark away. Selections are left to the
// caller.
void COneToOneMappingDlg::RemoveGroup(int group) {
  m_groups.erase(m_groups.begin() + group);
  if (m_nDefaultGroup == group) {
    m_nDefaultGroup = -1;
    m_bDefaultDropped = true;
  } else if (m_nDefaultGroup > group) {
    --m_nDefaultGroup;
  }
}

void COneToOneMappingDlg::OnNewGroup() {
  const int group = AppendGroup(MakeNewGroupName());
  // The new group is selected and its label edit requested, so the user can name it at once.
  m_treeSelection = {group, -1};
  m_nEditRequest = group;
  Changed();
}

void COneToOneMappingDlg::OnRename() {
  if (!m_treeSelection.IsGroup()) return;
  m_nEditRequest = m_treeSelection.group;
  Changed();
}

void COneToOneMappingDlg::OnMakeDefault() {
  if (!m_treeSelection.IsGroup()) return;
  m_nDefaultGroup = m_treeSelection.group;
  Changed();
}

void COneToOneMappingDlg::OnResetDefault() {
  // Set just when there was a mark to take away; a loaded default name that matches no group
  // survives a reset.
  if (m_nDefaultGroup >= 0) m_bDefaultDropped = true;
  m_nDefaultGroup = -1;
  Changed();
}

// The rows must be valid and distinct, as they are only sorted here. Dropping on empty space makes
// a group, which is opened, selected and offered for naming; an existing target keeps its expanded
// state.
void COneToOneMappingDlg::DropRowsOnTree(const std::vector<int>& rows, TreeItem target) {
  if (rows.empty()) return;
  bool created = false;
  const int group = TargetGroup(target, created);
  std::vector<int> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  auto& values = m_groups[static_cast<std::size_t>(group)].values;
  for (const int row : sorted) values.push_back(m_values[static_cast<std::size_t>(row)]);
  for (auto row = sorted.rbegin(); row != sorted.rend(); ++row) m_values.erase(m_values.begin() + *row);
  if (created) {
    m_groups[static_cast<std::size_t>(group)].expanded = true;
    m_treeSelection = {group, -1};
    m_nEditRequest = group;
  }
  m_listSelection.clear();
  Changed();
}

void COneToOneMappingDlg::DropItemOnTree(TreeItem dragged, TreeItem target) {
  if (dragged.IsNone() || dragged == target) return;
  // A group dropped on itself or on one of its own values stays put. Going on would append its
  // values to the same group and then remove that group with them.
  if (!target.IsNone() && dragged.IsGroup() && target.group == dragged.group) return;
  // The values are taken out before TargetGroup runs, because a new group may reallocate m_groups
  // and leave source dangling.
  std::vector<CString> moved;
  auto& source = m_groups[static_cast<std::size_t>(dragged.group)].values;
  if (dragged.IsGroup()) {
    moved = std::move(source);
    source.clear();
  } else {
    moved.push_back(source[static_cast<std::size_t>(dragged.value)]);
    source.erase(source.begin() + dragged.value);
  }
  bool created = false;
  int group = TargetGroup(target, created);
  auto& values = m_groups[static_cast<std::size_t>(group)].values;
  values.insert(values.end(), moved.begin(), moved.end());
  // A dragged group merges into the target and disappears. If it stood before the target, the
  // target moves down by one: dragging group 1 onto group 3 leaves the target at index 2. A new
  // group from a drop on empty space is last, so its index shifts as well.
  if (dragged.IsGroup()) {
    RemoveGroup(dragged.group);
    if (group > dragged.group) --group;
  }
  m_treeSelection = {};
  if (created) {
    m_groups[static_cast<std::size_t>(group)].expanded = true;
    m_treeSelection = {group, -1};
    m_nEditRequest = group;
  }
  Changed();
}

void COneToOneMappingDlg::DropItemOnList(TreeItem dragged) {
  if (dragged.IsNone()) return;
  ValuesBackToList(dragged);
  if (dragged.IsGroup()) RemoveGroup(dragged.group);
  m_treeSelection = {};
  m_listSelection.clear();
  Changed();
}

void COneToOneMappingDlg::EndLabelEdit(int group, const CString& text, bool cancelled) {
  // The index is checked because it comes from the window; a cancelled edit keeps the old name.
  if (cancelled || group < 0 || group >= static_cast<int>(m_groups.size())) return;
  m_groups[static_cast<std::size_t>(group)].name = text;
  Changed();
}

// Reading resets the request, so one request starts one edit.
int COneToOneMappingDlg::TakeLabelEditRequest() {
  return std::exchange(m_nEditRequest, -1);
}

// Sorts, removes duplicates and drops rows outside the list; OnAddToGroup depends on all three.
void COneToOneMappingDlg::SetListSelection(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::erase_if(rows, [this](int row) { return row < 0 || row >= static_cast<int>(m_values.size()); });
  m_listSelection = std::move(rows);
  UpdateButtons();
}

void COneToOneMappingDlg::SetTreeSelection(TreeItem item) {
  // A group item has value -1, which passes the upper test even for an empty group. The group
  // index is tested first because the last test reads that group.
  const bool valid = item.group >= 0 && item.group < static_cast<int>(m_groups.size()) &&
                     item.value < static_cast<int>(m_groups[static_cast<std::size_t>(item.group)].values.size());
  m_treeSelection = valid ? item : TreeItem{};
  UpdateButtons();
}

void COneToOneMappingDlg::SetListHasFocus(bool focus) {
  m_bListHasFocus = focus;
  UpdateButtons();
}

// The version stays the same, since opening or closing a group changes neither groups nor values.
void COneToOneMappingDlg::SetExpanded(int group, bool expanded) {
  if (group >= 0 && group < static_cast<int>(m_groups.size())) m_groups[static_cast<std::size_t>(group)].expanded = expanded;
}

// Call it after the selections and the default mark are updated, because the button states are
// computed from them.
void COneToOneMappingDlg::Changed() {
  ++m_nVersion;
  UpdateButtons();
}

void COneToOneMappingDlg::UpdateButtons() {
  // While the list has the focus, the commands on the tree item are off even though the tree keeps
  // its selection.
  const bool tree_usable = !m_treeSelection.IsNone() && !m_bListHasFocus;
  const bool group_usable = tree_usable && m_treeSelection.IsGroup();
  EnableControl(IDC_ADD, !m_listSelection.empty());
  EnableControl(IDC_REMOVE, tree_usable);
  EnableControl(IDC_DELETE, tree_usable);
  EnableControl(IDC_RENAME, group_usable);
  EnableControl(IDC_MAKE_DEFAULT, group_usable && m_treeSelection.group != m_nDefaultGroup);
  EnableControl(IDC_RESET_DEFAULT, m_nDefaultGroup >= 0);
  EnableControl(IDC_NEW_GROUP, true);
}
