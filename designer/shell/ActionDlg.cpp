/*
 * Turns one field of the query into a message for another view. RunFieldAction shows the dialog,
 * GetOutcome translates the chosen radio button and list entry into a CFieldAction, and
 * PostFieldAction sends that to the project or diagram view. The dialog itself changes nothing in
 * the document; the receiving view gets raw pointers to the field and its target.
 * PostNewLevelFromField is a shorter path that skips the action dialog.
 */
#include "designer/shell/ActionDlg.h"

#include "designer/shell/CubeObjectBuilders.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/SelectDimensionDlg.h"
#include "designer/shell/ShellIds.h"

namespace {

// The values follow kActionIds, since m_action is the position of the radio button: 0 is the
// dimension, 5 the transform.
enum Action { kDimension, kLevel, kProperty, kMeasure, kFilter, kTransform };

}  // namespace

CActionDlg::CActionDlg(CTarnwickDoc* doc, CField* field) : CDialogLogic(IDD), m_pDoc(doc), m_pField(field) {
  m_strCaption = u"Select an action";
}

bool CActionDlg::OnInitDialog() {
  if (!m_title.IsEmpty()) m_strCaption = m_title;
  if (m_pField->IsTransformed()) EnableControl(IDC_FILTER, false);
  m_dimensionItems.clear();
  m_levelItems.clear();
  for (const auto& dimension : m_pDoc->m_arrDimensions) {
    m_dimensionItems.push_back(dimension->m_strName);
    for (const auto& level : dimension->m_arrLevels) {
      // For a dimension Time with a level Year this gives [Time].[Year], the form GetOutcome hands
      // to FindLevelByUniqueName.
      m_levelItems.push_back(u"[" + dimension->m_strName + u"].[" + level->m_strName + u"]");
    }
  }
  m_dimensionName = m_dimensionItems.empty() ? CString() : m_dimensionItems.front();
  m_levelUniqueName = m_levelItems.empty() ? CString() : m_levelItems.front();
  // A new level needs a parent dimension, which may still have no levels itself.
  EnableControl(IDC_LEVEL, !m_dimensionItems.empty());
  EnableControl(IDC_DIMENSIONS, !m_dimensionItems.empty());
  // A property needs a level to go to.
  EnableControl(IDC_PROPERTY, !m_levelItems.empty());
  EnableControl(IDC_LEVELS, !m_levelItems.empty());
  const std::vector<CString>& aggregates = CMeasureDlg::GetAggregates();
  // A numeric field starts on SUM and others on COUNT; with no matching entry m_aggregate stays as
  // it was.
  const CString wanted = m_pField->GetTypeClass() == kTypeClassNumeric ? u"SUM" : u"COUNT";
  if (const int found = FindFirstItemBeginningWith(aggregates, wanted); found >= 0) m_aggregate = aggregates[found];
  return true;
}

std::optional<CFieldAction> CActionDlg::GetOutcome() const {
  switch (m_action) {
    case kDimension: return CFieldAction{WM_ADD_DIMENSION_FROM_FIELD, m_pField, 0, false};
    case kLevel: {
      CDimension* dimension = m_pDoc->FindDimension(m_dimensionName);
      if (!dimension) return std::nullopt;
      return CFieldAction{WM_ADD_LEVEL_FROM_FIELD, m_pField, reinterpret_cast<LPARAM>(dimension), false};
    }
    case kProperty: {
      CLevel* level = m_pDoc->FindLevelByUniqueName(m_levelUniqueName);
      if (!level) return std::nullopt;
      return CFieldAction{WM_ADD_LEVEL_PROPERTY_FROM_FIELD, m_pField, reinterpret_cast<LPARAM>(level), false};
    }
    case kMeasure: {
      // Zero means the text names no aggregate, and then there is nothing to post.
      const LPARAM code = AggregateCodeForText(m_aggregate);
      if (code == 0) return std::nullopt;
      return CFieldAction{WM_ADD_MEASURE_FROM_FIELD, m_pField, code, false};
    }
    case kFilter: return CFieldAction{WM_ADD_FILTER_ON_FIELD, m_pField, 0, true};
    case kTransform: return CFieldAction{WM_ADD_TRANSFORMED_FIELD, m_pField, 0, true};
    default: return std::nullopt;
  }
}

void PostFieldAction(CTarnwickDoc& doc, const CFieldAction& action) {
  const CWndRef view = action.toDiagram ? doc.GetTableViewWnd() : doc.GetProjectViewWnd();
  // The message holds bare pointers, so the field and the target in lParam must still exist when
  // the view handles it.
  view.PostMessage(action.message, reinterpret_cast<WPARAM>(action.field), action.lParam);
}

void RunFieldAction(CTarnwickDoc& doc, CField* field) {
  CActionDlg dialog(&doc, field);
  dialog.m_title = u"[" + field->m_strName + u"]";
  if (RunModal(dialog) != IDOK) return;
  if (const auto action = dialog.GetOutcome()) PostFieldAction(doc, *action);
}

void PostNewLevelFromField(CTarnwickDoc& doc, CField* field) {
  const CWndRef project = doc.GetProjectViewWnd();
  if (doc.m_arrDimensions.GetSize() == 0) {
    project.PostMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
    return;
  }
  // A single dimension is taken without asking; otherwise this is replaced by the user's pick, and
  // a cancel or an empty pick posts nothing.
  CDimension* dimension = doc.m_arrDimensions[0];
  if (doc.m_arrDimensions.GetSize() > 1) {
    CSelectDimensionDlg dialog(&doc);
    if (RunModal(dialog) != IDOK || !dialog.m_pDimension) return;
    dimension = dialog.m_pDimension;
  }
  project.PostMessage(WM_ADD_LEVEL_FROM_FIELD, reinterpret_cast<WPARAM>(field), reinterpret_cast<LPARAM>(dimension));
}
