/*
 * Edits a level and its member properties on working copies. LoadFromLevel fills the members,
 * OnInitDialog sets up the lists, OnOK checks name and expression, and StoreToLevel writes the
 * result back, so the level keeps its old values until then. Expressions are read and written for
 * the document's current query, which therefore has to stay the same from loading to storing.
 * Adding, modifying or deleting a property ends in FillLists, which keeps the sort choice and the
 * selection valid.
 */
#include "designer/shell/DimensionLevelDlg.h"

#include "designer/shell/DialogChecks.h"
#include "designer/shell/FieldMenu.h"
#include "designer/shell/LevelPropertyDlg.h"
#include "platform/core/ui_services.h"

namespace {

constexpr const char16_t* kPattern = u"Name Value (Column [[col]])\n";
constexpr const char16_t* kNameValue = u"Name Value";

}  // namespace

CDimensionLevelDlg::CDimensionLevelDlg(CTarnwickDoc* doc, CLevel* level, CDimension* dimension)
    : CDialogLogic(IDD), m_pDoc(doc), m_pLevel(level), m_pDimension(dimension) {
  m_strCaption = u" Dimension Level";
}

const std::vector<CString>& CDimensionLevelDlg::GetLevelTypes() {
  static const std::vector<CString> types{u"YEAR", u"QUARTER",   u"MONTH", u"WEEK",   u"DAY",
                                          u"DAYOFWEEK", u"DATE", u"HOUR",  u"MINUTE", u"REGULAR"};
  return types;
}

CString CDimensionLevelDlg::CurrentKey() const {
  const CQuery* query = m_pDoc->GetCurrentQuery();
  return query ? query->GetIdentifier() : CString();
}

void CDimensionLevelDlg::LoadFromLevel() {
  m_hideBlankMembers = m_pLevel->m_nHideBlankMembers;
  m_sortBy = m_pLevel->m_strSortBy;
  m_valueType = m_pLevel->GetValueTypeName(false);
  m_name = m_pLevel->m_strName;
  m_expression = m_pLevel->GetExpression(m_pDoc->GetCurrentQuery());
  // Outside a time dimension REGULAR is only for show; StoreToLevel does not write it back.
  m_levelType = m_pDimension->m_nType == kDimensionTime ? m_pLevel->m_strLevelType : CString(u"REGULAR");
  m_properties.clear();
  for (const auto& property : m_pLevel->m_arrProperties) {
    // Copied so that edits and deletions in the list can be dropped on Cancel.
    auto copy = std::make_unique<CLevelProperty>();
    copy->CopyFrom(*property);
    m_properties.push_back(std::move(copy));
  }
}

void CDimensionLevelDlg::StoreToLevel() {
  m_pDoc->SetChanged(1);
  m_pLevel->m_nHideBlankMembers = m_hideBlankMembers;
  m_pLevel->m_strSortBy = m_sortBy;
  m_pLevel->m_strName = m_name;
  // Only a time dimension offers the type; another level keeps what it holds.
  if (m_pDimension->m_nType == kDimensionTime) m_pLevel->m_strLevelType = m_levelType;
  m_pLevel->SetExpression(CurrentKey(), m_expression);
  m_pLevel->SetValueTypeName(m_valueType);
  // The level's old properties give way to the working copies, which are moved, not cloned.
  // Pointers to the old ones must not be used afterwards, and the dialog's list is empty until
  // LoadFromLevel runs again.
  m_pLevel->m_arrProperties.RemoveAll();
  for (auto& property : m_properties) m_pLevel->m_arrProperties.Add(std::move(property));
  m_properties.clear();
}

bool CDimensionLevelDlg::OnInitDialog() {
  EnableControl(IDC_LEVEL_TYPE, m_pDimension->m_nType == kDimensionTime);
  FillLists();
  // The delay lets the dialog open first; OnTimer then does the check.
  if (m_autoCheck) SetTimer(kCheckTimer, kCheckDelayMs);
  return true;
}

void CDimensionLevelDlg::FillLists() {
  m_sortItems = {kNameValue};
  for (const auto& property : m_properties) m_sortItems.push_back(u"Property " + property->m_strName);
  bool found = false;
  for (const CString& item : m_sortItems) found = found || item.CompareNoCase(m_sortBy) == 0;
  // A sort choice whose property was deleted or renamed falls back to the name value: with
  // "Property Size" chosen, deleting Size leaves "Name Value".
  if (!found) m_sortBy = kNameValue;
  if (m_selectedProperty >= static_cast<int>(m_properties.size())) m_selectedProperty = -1;
  UpdateDialogControls();
}

CString CDimensionLevelDlg::GetPropertyValue(int index) const {
  return m_properties[static_cast<std::size_t>(index)]->GetExpression(CurrentKey());
}

void CDimensionLevelDlg::SetSelectedProperty(int index) {
  // An index outside the list means no selection, which keeps the plain indexing in ModifySelected
  // and OnDelete within range.
  m_selectedProperty = index >= 0 && index < static_cast<int>(m_properties.size()) ? index : -1;
  UpdateDialogControls();
}

void CDimensionLevelDlg::UpdateDialogControls() {
  EnableControl(IDC_MODIFY, m_selectedProperty >= 0);
  EnableControl(IDC_DELETE, m_selectedProperty >= 0);
}

CPopupMenu CDimensionLevelDlg::BuildArrowMenu() const { return BuildExpressionButtonMenu(*m_pDoc); }

CPopupMenu CDimensionLevelDlg::BuildAddMenu() const {
  return {MenuCommand(ID_ADD_CUSTOM_PROPERTY, u"Custom Property"), MenuSeparator(),
          MenuCommand(ID_ADD_KEY_PROPERTY, u"KEY"), MenuCommand(ID_ADD_PARENT_PROPERTY, u"PARENT")};
}

bool CDimensionLevelDlg::OnCommand(UINT id) {
  switch (id) {
    case ID_ADD_CUSTOM_PROPERTY: AddProperty(CString(), false); return true;
    case ID_ADD_KEY_PROPERTY: AddProperty(u"KEY", true); return true;
    case ID_ADD_PARENT_PROPERTY: AddProperty(u"PARENT", true); return true;
    default: return RunExpressionCommand(*m_pDoc, id, m_expression, m_valueType);
  }
}

void CDimensionLevelDlg::AddProperty(const CString& name, bool readOnly) {
  CLevelPropertyDlg dialog(m_pDoc);
  dialog.m_name = name;
  dialog.m_nameReadOnly = readOnly;
  // The names come from the working list, not from the level, so a property added earlier while
  // this dialog was open counts too.
  for (const auto& property : m_properties) dialog.m_otherNames.Add(property->m_strName);
  if (RunModal(dialog) != IDOK) return;
  auto property = std::make_unique<CLevelProperty>(m_pLevel, dialog.m_name);
  dialog.StoreToProperty(*property, CurrentKey());
  m_properties.push_back(std::move(property));
  FillLists();
}

void CDimensionLevelDlg::ModifySelected(bool autoCheck) {
  if (m_selectedProperty < 0) return;
  CLevelProperty& property = *m_properties[static_cast<std::size_t>(m_selectedProperty)];
  CLevelPropertyDlg dialog(m_pDoc);
  dialog.m_nameReadOnly = property.IsKeyOrParent();
  dialog.m_autoCheck = autoCheck;
  for (const auto& other : m_properties) {
    // The property's own name is left out so that it can be kept.
    if (other.get() != &property) dialog.m_otherNames.Add(other->m_strName);
  }
  dialog.LoadFromProperty(property, CurrentKey());
  if (RunModal(dialog) != IDOK) return;
  dialog.StoreToProperty(property, CurrentKey());
  FillLists();
}

void CDimensionLevelDlg::OnDelete() {
  if (m_selectedProperty < 0) return;
  if (AfxMessageBox(u"Are you sure you want to delete this property ?", MB_YESNO) != IDYES) return;
  m_properties.erase(m_properties.begin() + m_selectedProperty);
  // Cleared before FillLists, or the index would now select the property that moved up into the
  // gap.
  m_selectedProperty = -1;
  FillLists();
}

void CDimensionLevelDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kCheckTimer) return;
  // Stopped first, so the check runs once and does not start again while a message or dialog is
  // open.
  KillTimer(kCheckTimer);
  if (m_pOpenProperty) {
    for (std::size_t property_idx = 0; property_idx < m_properties.size(); ++property_idx) {
      // Compared by name because the list holds copies made by LoadFromLevel; a pointer to the
      // level's own property would match none of them.
      if (m_properties[property_idx]->m_strName != m_pOpenProperty->m_strName) continue;
      SetSelectedProperty(static_cast<int>(property_idx));
      ModifySelected(true);
      return;
    }
    return;
  }
  if (!m_expression.IsEmpty()) CheckSyntaxAt(*m_pDoc, m_expression, *m_pEdit, kPattern);
}

bool CDimensionLevelDlg::OnOK() {
  CNameRules rules;
  rules.reservedWord = u"parent";
  rules.reservedMessage = u"The name 'parent' is a reserved keyword.";
  rules.isDuplicate = [this](const CString& name) {
    for (const auto& level : m_pDimension->m_arrLevels) {
      // Only the other levels of this dimension count; the same name in another dimension is
      // allowed.
      if (level.get() != m_pLevel && level->m_strName.CompareNoCase(name) == 0) return true;
    }
    return false;
  };
  rules.duplicateMessage = u"This level name already exists in this dimension.";
  rules.forbiddenHeader = u"Level name can not contain any of the following characters:\n";
  // The name goes first, so an error in the expression shows only once the name passes.
  if (!CheckName(m_name, rules)) return false;
  return CheckValueExpression(*m_pDoc, m_expression, *m_pEdit, u"Name Value should not be empty.", kPattern);
}
