/*
 * Edits a chain of transformation steps on a scratch field. LoadFromRequest fills it; a menu
 * command or the start timer leads through OnCommand to a step dialog, and a step enters the chain
 * only after that dialog's OK. Adding, editing, deleting or moving a step ends in ChainChanged,
 * which updates the field's type, the preview and the buttons. Mapping steps take a longer way:
 * they need the source's distinct values and a run of the steps before them, so that their dialog
 * offers the values the step will receive. GetResult hands out clones.
 */
#include "designer/transform/TransformFieldDlg.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "designer/model/TarnwickDoc.h"
#include "designer/model/TransformationGroupConvertToDate.h"
#include "designer/model/TransformationGroupConvertToNumber.h"
#include "designer/model/TransformationGroupCustom.h"
#include "designer/model/TransformationGroupExtractOrRemove.h"
#include "designer/model/TransformationGroupOneToOneMapping.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/model/TransformationGroupReplace.h"
#include "designer/shell/DiagramDialogHooks.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/FieldValuesFetch.h"
#include "designer/transform/ConvertToDateDlg.h"
#include "designer/transform/ConvertToNumberDlg.h"
#include "designer/transform/CustomTransformationDlg.h"
#include "designer/transform/ExtractDlg.h"
#include "designer/transform/GroupIntoRangesDlg.h"
#include "designer/transform/OneToOneMappingDlg.h"
#include "designer/transform/TransformIds.h"
#include "designer/transform/TransformReplaceDlg.h"
#include "platform/core/ui_services.h"

namespace {

struct ExtractCommand {
  UINT id;
  bool extract;
  bool from_left;
};

// Maps the four extract and remove commands to their two flags, so that one branch of AddStep
// serves them all; an id that is missing here is refused there.
constexpr ExtractCommand kExtractCommands[] = {
    {ID_TRANSFORM_EXTRACT_LEFT, true, true},
    {ID_TRANSFORM_EXTRACT_RIGHT, true, false},
    {ID_TRANSFORM_REMOVE_LEFT, false, true},
    {ID_TRANSFORM_REMOVE_RIGHT, false, false},
};

CString ExtractTitle(bool extract, bool from_left) {
  // The first piece is made a CString because + cannot join two plain character pointers.
  return CString(extract ? u"Extract from the " : u"Remove from the ") +
         (from_left ? u"left side of the field" : u"right side of the field");
}

// Runs the step's dialog on it; true on OK, when the step holds the dialog's values.
template <class Dialog, class Step, class... Args>
bool EditStep(CTransformationGroupBase& step, Args... args) {
  // The cast is unchecked: the caller must name the Step type that matches step.GetType(), as the
  // switch in ModifyStep does.
  auto& typed = static_cast<Step&>(step);
  Dialog dialog(args...);
  dialog.LoadFromStep(typed);
  // StoreToStep runs only after OK, so Cancel leaves the step in the chain as it was.
  if (RunModal(dialog) != IDOK) return false;
  dialog.StoreToStep(typed);
  return true;
}

}  // namespace

CTransformFieldDlg::CTransformFieldDlg(CTarnwickDoc* doc) : CDialogLogic(IDD), m_pDoc(doc) {
  m_field.m_nKind = kFieldTransformed;
  m_strCaption = u"Transform Field";
}

void CTransformFieldDlg::LoadFromRequest(CTransformFieldRequest& request) {
  // Zero and negative commands all become -1, the one value OnInitDialog tests for "no start
  // command".
  m_nStartCommand = request.startCommand > 0 ? request.startCommand : -1;
  m_strWorkFolder = request.workFolder;
  m_strSourceDataFile = request.sourceDataFile;
  m_strBasedOn = request.basedOn;
  m_strFieldName = request.fieldName;
  m_field.m_pTable = request.table;
  m_field.m_strSourceFieldName = request.sourceColumn;
  // The steps are moved, not cloned, so the request's emptied list is cleared afterwards and the
  // dialog is their only owner.
  for (auto& step : request.steps) m_field.AddTransformation(std::move(step));
  request.steps.clear();
  if (!request.table) return;
  for (const auto& field : request.table->m_arrFields) {
    // The edited field is left out so that OK accepts its unchanged name; with a null editedField
    // every name of the table is collected.
    if (field.get() != request.editedField) m_otherFieldNames.push_back(field->m_strName);
  }
}

CTransformFieldResult CTransformFieldDlg::GetResult() const {
  CTransformFieldResult result;
  result.fieldName = m_strFieldName;
  // Cloned because the dialog's own steps go away with it, while the result is used after the
  // dialog has closed.
  for (const auto& step : m_field.m_arrTransformations) result.steps.push_back(step->Clone());
  return result;
}

bool CTransformFieldDlg::OnInitDialog() {
  RefreshPreview();
  if (m_nStartCommand != -1) SetTimer(kStartTimer, 500);
  UpdateButtons();
  return true;
}

void CTransformFieldDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kStartTimer) return;
  // Stopped before the command runs: the command opens a modal dialog, and a timer still running
  // could fire again under it and open another.
  KillTimer(kStartTimer);
  OnCommand(static_cast<UINT>(m_nStartCommand));
}

bool CTransformFieldDlg::OnOK() {
  CNameRules rules;
  // Names differing only in case clash, so "Sales" is refused beside "SALES". The list is empty
  // when the request had no table, and then no name counts as a duplicate.
  rules.isDuplicate = [this](const CString& name) {
    for (const CString& other : m_otherFieldNames) {
      if (other.CompareNoCase(name) == 0) return true;
    }
    return false;
  };
  rules.duplicateMessage = u"This name already exists.";
  return CheckName(m_strFieldName, rules);
}

CPopupMenu CTransformFieldDlg::BuildAddMenu() {
  return {
      MenuCommand(ID_TRANSFORM_MAPPING, u"Group values into categories"),
      MenuCommand(ID_TRANSFORM_RANGES, u"Group number into ranges"),
      MenuSeparator(),
      MenuCommand(ID_TRANSFORM_CONVERT_TO_DATE, u"Convert to DATE datatype"),
      MenuCommand(ID_TRANSFORM_CONVERT_TO_NUMBER, u"Convert to NUMBER datatype"),
      MenuSeparator(),
      MenuCommand(ID_TRANSFORM_REPLACE, u"Replace a specified substring with another substring"),
      MenuSeparator(),
      MenuCommand(ID_TRANSFORM_EXTRACT_LEFT, u"Extract from the left side of the field"),
      MenuCommand(ID_TRANSFORM_EXTRACT_RIGHT, u"Extract from the right side of the field"),
      MenuSeparator(),
      MenuCommand(ID_TRANSFORM_REMOVE_LEFT, u"Remove from the left side of the field"),
      MenuCommand(ID_TRANSFORM_REMOVE_RIGHT, u"Remove from the right side of the field"),
      MenuSeparator(),
      MenuCommand(ID_TRANSFORM_CUSTOM, u"Custom Transformation"),
  };
}

bool CTransformFieldDlg::OnCommand(UINT id) {
  // Mapping goes its own way because its dialog needs a file of values first. True means that the
  // id was recognised, not that a step was added.
  if (id == ID_TRANSFORM_MAPPING) {
    AddMappingStep();
    return true;
  }
  return AddStep(id);
}

// Each branch runs its dialog first and creates the step only after OK, so Cancel leaves the chain
// and the preview alone. Cancel still returns true, as the command was handled.
bool CTransformFieldDlg::AddStep(UINT id) {
  std::unique_ptr<CTransformationGroupBase> step;
  if (id == ID_TRANSFORM_REPLACE) {
    CTransformReplaceDlg dialog;
    if (RunModal(dialog) != IDOK) return true;
    auto replace = std::make_unique<CTransformationGroupReplace>();
    dialog.StoreToStep(*replace);
    step = std::move(replace);
  } else if (id == ID_TRANSFORM_CONVERT_TO_DATE) {
    CConvertToDateDlg dialog;
    if (RunModal(dialog) != IDOK) return true;
    auto convert = std::make_unique<CTransformationGroupConvertToDate>();
    dialog.StoreToStep(*convert);
    step = std::move(convert);
  } else if (id == ID_TRANSFORM_CONVERT_TO_NUMBER) {
    CConvertToNumberDlg dialog;
    if (RunModal(dialog) != IDOK) return true;
    auto convert = std::make_unique<CTransformationGroupConvertToNumber>();
    dialog.StoreToStep(*convert);
    step = std::move(convert);
  } else if (id == ID_TRANSFORM_CUSTOM) {
    CCustomTransformationDlg dialog;
    if (RunModal(dialog) != IDOK) return true;
    auto custom = std::make_unique<CTransformationGroupCustom>();
    dialog.StoreToStep(*custom);
    step = std::move(custom);
  } else if (id == ID_TRANSFORM_RANGES) {
    CGroupIntoRangesDlg dialog(1);
    if (RunModal(dialog) != IDOK) return true;
    auto ranges = std::make_unique<CTransformationGroupRanges>();
    dialog.StoreToStep(*ranges);
    step = std::move(ranges);
  } else {
    // For ID_TRANSFORM_REMOVE_LEFT the row found has extract false and from_left true, which gives
    // the title "Remove from the left side of the field".
    const auto command = std::find_if(std::begin(kExtractCommands), std::end(kExtractCommands),
                                      [id](const ExtractCommand& c) { return c.id == id; });
    if (command == std::end(kExtractCommands)) return false;
    CExtractDlg dialog;
    dialog.m_strTitle = ExtractTitle(command->extract, command->from_left);
    if (RunModal(dialog) != IDOK) return true;
    auto extract = std::make_unique<CTransformationGroupExtractOrRemove>();
    extract->m_bExtract = command->extract;
    extract->m_bFromLeft = command->from_left;
    dialog.StoreToStep(*extract);
    step = std::move(extract);
  }
  m_field.AddTransformation(std::move(step));
  ChainChanged();
  return true;
}

void CTransformFieldDlg::OnModify() {
  // The row is -1 when nothing is selected, so the index is checked before it is used.
  if (m_nSelectedRow < 0 || m_nSelectedRow >= m_field.m_arrTransformations.GetSize()) return;
  ModifyStep(*m_field.m_arrTransformations[m_nSelectedRow], m_nSelectedRow);
}

// The type reported by the step picks the dialog and the cast in EditStep; a new kind of step
// needs a case here as well as a branch in AddStep. The row matters only to mapping, whose values
// depend on the steps before it.
void CTransformFieldDlg::ModifyStep(CTransformationGroupBase& step, int row) {
  bool edited = false;
  switch (step.GetType()) {
    case kTransformReplace:
      edited = EditStep<CTransformReplaceDlg, CTransformationGroupReplace>(step);
      break;
    case kTransformConvertToDate:
      edited = EditStep<CConvertToDateDlg, CTransformationGroupConvertToDate>(step);
      break;
    case kTransformExtractOrRemove:
      edited = EditStep<CExtractDlg, CTransformationGroupExtractOrRemove>(step);
      break;
    case kTransformConvertToNumber:
      edited = EditStep<CConvertToNumberDlg, CTransformationGroupConvertToNumber>(step);
      break;
    case kTransformRanges:
      edited = EditStep<CGroupIntoRangesDlg, CTransformationGroupRanges>(step, 0);
      break;
    case kTransformCustom:
      edited = EditStep<CCustomTransformationDlg, CTransformationGroupCustom>(step);
      break;
    case kTransformMapping:
      ModifyMappingStep(static_cast<CTransformationGroupOneToOneMapping&>(step), row);
      // ModifyMappingStep has already called ChainChanged on success, so nothing is left to
      // refresh here.
      return;
    default:
      return;
  }
  if (edited) ChainChanged();
}

void CTransformFieldDlg::AddMappingStep() {
  if (!FetchDistinctValues()) return;
  // Taken before the new step joins the chain, so these are the outputs of all the present steps,
  // the values the new step will get as input.
  const CString values_file = MappingValuesFile(-1);
  auto step = std::make_unique<CTransformationGroupOneToOneMapping>();
  if (!RunMappingDialog(*step, values_file)) return;
  m_field.AddTransformation(std::move(step));
  ChainChanged();
}

void CTransformFieldDlg::ModifyMappingStep(CTransformationGroupOneToOneMapping& step, int row) {
  // Later edits reuse the file of the first fetch. A failed fetch leaves the flag at 0, so the
  // next edit tries again.
  if (m_bFetched == 0) {
    if (!FetchDistinctValues()) return;
    m_bFetched = 1;
  }
  if (!RunMappingDialog(step, MappingValuesFile(row))) return;
  ChainChanged();
}

// Needs a non-null m_pDoc. On success the preview's source file is replaced too, and stays
// replaced even if the mapping dialog is then cancelled; the preview reads it at its next refresh.
// On failure the old file name is kept.
bool CTransformFieldDlg::FetchDistinctValues() {
  const auto values = TransformValuesFile(
      FetchFieldValues(*m_pDoc, m_field,
                       {.distinct = true,
                        .apply_criteria = true,
                        .wait_message = u"Extracting all distinct values for this field. Please wait..."}));
  if (!values) return false;
  m_strSourceDataFile = *values;
  return true;
}

CString CTransformFieldDlg::MappingValuesFile(int row) {
  // In a chain of three, row 2 has two steps before it and -1 counts all three. Row 0 or an empty
  // chain has none, so the source file serves as it is and no script runs.
  const int steps_before = row < 0 ? m_field.m_arrTransformations.GetSize() : row;
  if (steps_before == 0) return m_strSourceDataFile;
  // The log name below must match this name, since WritePreviewScript writes to name plus
  // "_log.txt". A name of its own keeps the run off the preview's files, and transformed_only
  // lifts the limit of 101 values so that the dialog gets all of them.
  WritePreviewScript(row, u"onetoone", true);
  return m_strWorkFolder + u"/onetoone_log.txt";
}

bool CTransformFieldDlg::RunMappingDialog(CTransformationGroupOneToOneMapping& step, const CString& values_file) {
  COneToOneMappingDlg dialog;
  dialog.m_strValuesFile = values_file;
  dialog.LoadFromStep(step);
  if (RunModal(dialog) != IDOK) return false;
  dialog.StoreToStep(step);
  return true;
}

void CTransformFieldDlg::OnDelete() {
  if (m_nSelectedRow < 0 || m_nSelectedRow >= m_field.m_arrTransformations.GetSize()) return;
  if (AfxMessageBox(u"Are you sure you want to delete this item ?", MB_YESNO | MB_ICONWARNING) != IDYES) return;
  m_field.m_arrTransformations.RemoveAt(m_nSelectedRow);
  // The old index would now point at the following step or past the end, and UpdateButtons takes
  // any row from 0 up as a valid selection.
  m_nSelectedRow = -1;
  ChainChanged();
}

void CTransformFieldDlg::OnUp() { MoveSelectedStep(-1); }

void CTransformFieldDlg::OnDown() { MoveSelectedStep(1); }

void CTransformFieldDlg::MoveSelectedStep(int step) {
  const int row = m_nSelectedRow;
  const int target = row + step;
  const int count = m_field.m_arrTransformations.GetSize();
  if (row < 0 || row >= count || target < 0 || target >= count) return;
  // Release runs before InsertAt, so target counts in the shortened chain: moving A down in A, B,
  // C leaves B, C, and inserting at 1 gives B, A, C.
  m_field.m_arrTransformations.InsertAt(target, m_field.m_arrTransformations.Release(row));
  // With the selection dropped, another OnUp or OnDown does nothing until SetSelectedRow is called
  // again.
  m_nSelectedRow = -1;
  ChainChanged();
}

void CTransformFieldDlg::SetSelectedRow(int row) {
  // A row outside the chain counts as no selection: with three steps, row 3 becomes -1.
  m_nSelectedRow = row >= 0 && row < m_field.m_arrTransformations.GetSize() ? row : -1;
  UpdateButtons();
}

std::vector<CString> CTransformFieldDlg::GetRowTexts() const {
  std::vector<CString> texts;
  for (const auto& step : m_field.m_arrTransformations) texts.push_back(step->GetDescription());
  return texts;
}

// To be called after every change to the chain. RefreshPreview also raises m_nVersion, even when
// there is no source file to preview, and that tells the window to refill the step list.
void CTransformFieldDlg::ChainChanged() {
  m_field.UpdateTransformedType();
  RefreshPreview();
  UpdateButtons();
}

void CTransformFieldDlg::UpdateButtons() {
  const int row = m_nSelectedRow;
  // The count matters as well as the row: with row 1 of two steps selected Down is off, and once a
  // third step is added it turns on.
  const int count = m_field.m_arrTransformations.GetSize();
  EnableControl(IDC_MODIFY, row >= 0);
  EnableControl(IDC_DELETE, row >= 0);
  EnableControl(IDC_UP, row > 0);
  EnableControl(IDC_DOWN, row >= 0 && row < count - 1);
}
