#pragma once
// The properties of a level: name, name value expression, member properties (edited on a
// working copy), sort order, level type and the hide flag. In checking mode it shows the
// faulty expression (its own or a property's) right after opening.
#include <memory>
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "designer/shell/DialogEdit.h"
#include "designer/shell/PopupMenuItem.h"
#include "platform/core/dialog_logic.h"

constexpr UINT ID_ADD_CUSTOM_PROPERTY = 33095;
constexpr UINT ID_ADD_KEY_PROPERTY = 33096;
constexpr UINT ID_ADD_PARENT_PROPERTY = 33097;

class CDimensionLevelDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 247;
  static constexpr int IDC_NAME = 1149;
  static constexpr int IDC_EXPRESSION = 1166;
  static constexpr int IDC_ARROW = 1148;
  static constexpr int IDC_PROPERTIES = 1050;
  static constexpr int IDC_ADD = 1157;
  static constexpr int IDC_MODIFY = 1156;
  static constexpr int IDC_DELETE = 1158;
  static constexpr int IDC_SORT_BY = 1159;
  static constexpr int IDC_LEVEL_TYPE = 1201;
  static constexpr int IDC_HIDE_BLANK = 1260;
  static constexpr UINT_PTR kCheckTimer = 125;
  static constexpr unsigned kCheckDelayMs = 200;

  CDimensionLevelDlg(CTarnwickDoc* doc, CLevel* level, CDimension* dimension);

  static const std::vector<CString>& GetLevelTypes();

  // The caller's part: fills the members from the level, and stores them back on OK.
  void LoadFromLevel();
  void StoreToLevel();

  bool OnInitDialog() override;
  bool OnOK() override;
  void OnTimer(UINT_PTR timer_id) override;

  CPopupMenu BuildArrowMenu() const;
  CPopupMenu BuildAddMenu() const;
  // Field and "Advanced..." commands, the three Add commands; false for other ids.
  bool OnCommand(UINT id);
  void OnModify() { ModifySelected(false); }
  void OnDelete();
  // The list's selection (-1 none); enables Modify and Delete.
  void SetSelectedProperty(int index);
  int GetSelectedProperty() const { return m_selectedProperty; }

  // "Value" column of a property: its expression for the current query.
  CString GetPropertyValue(int index) const;
  const std::vector<CString>& GetSortItems() const { return m_sortItems; }

  void SetEdit(CDialogEdit* edit) { m_pEdit = edit ? edit : &m_ownEdit; }
  CTextDialogEdit& GetOwnEdit() { return m_ownEdit; }

  CTarnwickDoc* m_pDoc;
  CLevel* m_pLevel;
  CDimension* m_pDimension;
  CString m_name;
  CString m_expression;
  CString m_valueType;
  CString m_sortBy;
  CString m_levelType;
  int m_hideBlankMembers = 0;
  std::vector<std::unique_ptr<CLevelProperty>> m_properties;
  bool m_autoCheck = false;
  CLevelProperty* m_pOpenProperty = nullptr;

 private:
  void FillLists();
  void AddProperty(const CString& name, bool readOnly);
  void ModifySelected(bool autoCheck);
  CString CurrentKey() const;
  void UpdateDialogControls();

  std::vector<CString> m_sortItems;
  int m_selectedProperty = -1;
  CTextDialogEdit m_ownEdit{m_expression};
  CDialogEdit* m_pEdit = &m_ownEdit;
};
