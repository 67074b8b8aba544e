#pragma once
// "Organize Styles": the styles of every report type's folder, renamed by editing their label
// and deleted. Only the file system changes; no style is read.
#include <optional>
#include <vector>

#include "dashboard/shell/StyleFiles.h"
#include "platform/core/dialog_logic.h"

class COrganizeStylesDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 429;
  static constexpr int IDC_TREE = 1067;
  static constexpr int IDC_RENAME = 1068;
  static constexpr int IDC_DELETE = 1005;
  static constexpr int IDC_STORAGE = 1070;
  static constexpr int IDC_OPEN_STORAGE = 1071;
  static constexpr int IDC_REFRESH_ALL = 1072;

  struct StyleFolder {
    CString name;
    std::vector<StyleFile> styles;
  };
  // A tree item: a folder (style -1) or one of its styles.
  struct Item {
    int folder = -1;
    int style = -1;
  };

  COrganizeStylesDlg() : CDialogLogic(IDD) {}

  bool OnInitDialog() override;
  // "Refresh All" too: one folder item per subfolder of the storage, sorted ignoring case;
  // style files lying in the storage itself are not listed.
  void FillTree();
  void OnSelChanged(std::optional<Item> item);
  // False for a folder item (its label is not editable).
  bool OnBeginLabelEdit(const Item& item);
  // The label edit ended with new_text (nullopt: cancelled). True when the style's file was
  // renamed and the label takes the new text; a rename onto another style, a name with "/",
  // "\" or "..", or a failed move keeps the old label, with a message saying why.
  bool OnEndLabelEdit(const Item& item, const std::optional<CString>& new_text);
  // Asks with the file's path; true when the file is gone and the item is removed.
  bool OnDelete();
  // "...": the storage folder in the desktop's file manager.
  void OnOpenStorage();

  const std::vector<StyleFolder>& GetFolders() const { return m_folders; }
  const std::optional<Item>& GetSelection() const { return m_selection; }
  const StyleFile* GetStyle(const Item& item) const;

  CString m_strStorage;  // the styles folder, set by the caller
  CString m_strOldPath;  // the file whose label is being edited; empty when it did not exist

 private:
  void UpdateButtons();

  std::vector<StyleFolder> m_folders;
  std::optional<Item> m_selection;
};
