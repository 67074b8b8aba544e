#pragma once
// "Filter" member dialog: one dimension's members as a tree filled level by level, one query
// per first expansion; returns the chosen member and whether it has siblings on either side.
#include <cstdint>
#include <memory>
#include <vector>

#include "browser/document/PelmarisReaderDoc.h"
#include "platform/core/dialog_logic.h"

class CFilterDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 134;
  static constexpr int IDC_TREE = 1001;

  struct TreeItem {
    CString text;
    CString unique_name;
    bool has_children = true;
    bool expanded_once = false;
    bool expanded = false;  // the logic expanded it (at start); the window follows
    bool bold = false;
    TreeItem* parent = nullptr;
    std::vector<std::unique_ptr<TreeItem>> children;
  };

  CFilterDlg(CPelmarisReaderDoc* document, CDimension* dimension, CString title, std::uint8_t allow_leaf);

  // The root, then the way down to m_strInitialMember (or the root's children).
  bool OnInitDialog() override;
  // Without a selection: "Please select a tree item" and the dialog stays.
  bool OnOK() override;

  // Loads the item's children on its first expansion. A failed query shows its text and
  // abandons the command (CUserException); the item then stays without children.
  void OnItemExpanding(TreeItem& item);
  // The child of parent whose unique name is exactly unique_name, or null.
  static TreeItem* FindChildItem(const TreeItem& parent, const CString& unique_name);
  bool CanOK() const;
  // The tree's selection; OK follows CanOK.
  void Select(TreeItem* item);

  TreeItem* GetRoot() const { return m_pRoot.get(); }
  TreeItem* m_pSelected = nullptr;

  std::uint8_t m_bAllowLeaf;
  CDimension* m_pDimension;
  CString m_strInitialMember;
  CStringArray m_MemberPath;
  CPelmarisReaderDoc* m_pDocument;
  CString m_strTitle;
  CString m_strSelectedMember;
  std::uint8_t m_bHasPrevious = 0;
  std::uint8_t m_bHasNext = 0;

 private:
  std::unique_ptr<TreeItem> m_pRoot;
};
