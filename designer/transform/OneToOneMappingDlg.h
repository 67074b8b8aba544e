#pragma once
// The groups of a mapping step: values not placed yet on one side, groups of values on the
// other, moved by buttons and by drag and drop; one group may be the default category.
#include <vector>

#include "designer/model/OneToOneAssociation.h"
#include "designer/model/TransformationGroupOneToOneMapping.h"
#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class COneToOneMappingDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 282;
  static constexpr int IDC_VALUES = 1222;
  static constexpr int IDC_TREE = 1221;
  static constexpr int IDC_ADD = 1225;     // ">>"
  static constexpr int IDC_REMOVE = 1226;  // "<<"
  static constexpr int IDC_NEW_GROUP = 1148;
  static constexpr int IDC_RENAME = 1224;
  static constexpr int IDC_DELETE = 1149;
  static constexpr int IDC_MAKE_DEFAULT = 1245;
  static constexpr int IDC_RESET_DEFAULT = 1246;

  struct Group {
    CString name;
    std::vector<CString> values;
    bool expanded = false;
  };
  // A tree item: a group (value -1) or one of its values; group -1 is none (empty space).
  struct TreeItem {
    int group = -1;
    int value = -1;
    bool IsNone() const { return group < 0; }
    bool IsGroup() const { return group >= 0 && value < 0; }
    bool operator==(const TreeItem&) const = default;
  };

  COneToOneMappingDlg() : CDialogLogic(IDD) {}

  // Copies of the step's groups; after OK they move back into the step (the dialog keeps none).
  void LoadFromStep(const CTransformationGroupOneToOneMapping& step);
  void StoreToStep(CTransformationGroupOneToOneMapping& step);

  // Groups from m_arrAssociations, then the values of m_strValuesFile not placed in them.
  bool OnInitDialog() override;
  // The groups into m_arrAssociations (a value in two groups stays in the first), the
  // default group's name into m_strDefaultCategory.
  bool OnOK() override;

  void OnAddToGroup();       // ">>"
  void OnRemoveFromGroup();  // "<<"
  void OnDelete();
  void OnNewGroup();
  void OnRename();
  void OnMakeDefault();
  void OnResetDefault();

  // "New Group n" with n above every number of a group named so.
  CString MakeNewGroupName() const;
  void DropRowsOnTree(const std::vector<int>& rows, TreeItem target);
  void DropItemOnTree(TreeItem dragged, TreeItem target);
  void DropItemOnList(TreeItem dragged);
  // The end of a label edit on a group; any text is taken unless the edit was cancelled.
  void EndLabelEdit(int group, const CString& text, bool cancelled);
  bool CanEditLabel(TreeItem item) const { return item.IsGroup(); }

  void SetListSelection(std::vector<int> rows);
  void SetTreeSelection(TreeItem item);
  void SetListHasFocus(bool focus);
  void SetExpanded(int group, bool expanded);

  const std::vector<Group>& GetGroups() const { return m_groups; }
  const std::vector<CString>& GetValues() const { return m_values; }
  const std::vector<int>& GetListSelection() const { return m_listSelection; }
  TreeItem GetTreeSelection() const { return m_treeSelection; }
  int GetDefaultGroup() const { return m_nDefaultGroup; }
  // The group whose label edit the window starts next (-1: none); asking clears it.
  int TakeLabelEditRequest();
  // Changes with every change of groups or values (the window refills on a change).
  int GetVersion() const { return m_nVersion; }

  CString m_strDefaultCategory;
  COwningArray<COneToOneAssociation> m_arrAssociations;
  CString m_strValuesFile;

 private:
  int AppendGroup(const CString& name);
  // The target group of a tree item: the group itself or a value's group; a new group for none.
  int TargetGroup(TreeItem item, bool& created);
  void RemoveGroup(int group);
  // Each value of the item goes to the top of the list in turn; the group stays.
  void ValuesBackToList(TreeItem item);
  void Changed();
  void UpdateButtons();

  std::vector<Group> m_groups;
  std::vector<CString> m_values;
  std::vector<int> m_listSelection;
  TreeItem m_treeSelection;
  bool m_bListHasFocus = false;
  int m_nDefaultGroup = -1;
  bool m_bDefaultDropped = false;  // the user took the mark away: OK leaves no default category
  int m_nEditRequest = -1;
  int m_nVersion = 0;
};
