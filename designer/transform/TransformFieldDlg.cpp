#include "designer/transform/TransformFieldDlg.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "designer/cube_build/WaitDlg.h"
#include "designer/model/AppServices.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/TransformationGroupConvertToDate.h"
#include "designer/model/TransformationGroupConvertToNumber.h"
#include "designer/model/TransformationGroupCustom.h"
#include "designer/model/TransformationGroupExtractOrRemove.h"
#include "designer/model/TransformationGroupOneToOneMapping.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/model/TransformationGroupReplace.h"
#include "designer/shell/DialogChecks.h"
#include "designer/transform/ConvertToDateDlg.h"
#include "designer/transform/ConvertToNumberDlg.h"
#include "designer/transform/CustomTransformationDlg.h"
#include "designer/transform/ExtractDlg.h"
#include "designer/transform/GroupIntoRangesDlg.h"
#include "designer/transform/OneToOneMappingDlg.h"
#include "designer/transform/ScriptRunFailure.h"
#include "designer/transform/TransformIds.h"
#include "designer/transform/TransformReplaceDlg.h"
#include "platform/core/ui_services.h"

namespace {

struct ExtractCommand {
  UINT id;
  bool extract;
  bool from_left;
};

constexpr ExtractCommand kExtractCommands[] = {
    {ID_TRANSFORM_EXTRACT_LEFT, true, true},
    {ID_TRANSFORM_EXTRACT_RIGHT, true, false},
    {ID_TRANSFORM_REMOVE_LEFT, false, true},
    {ID_TRANSFORM_REMOVE_RIGHT, false, false},
};

CString ExtractTitle(bool extract, bool from_left) {
  return CString(extract ? u"Extract from the " : u"Remove from the ") +
         (from_left ? u"left side of the field" : u"right side of the field");
}

bool FileExists(const CString& path) {
  std::error_code error;
  return !path.IsEmpty() && std::filesystem::exists(path.ToUtf8(), error);
}

void LoadExtract(CExtractDlg& dialog, const CTransformationGroupExtractOrRemove& step) {
  dialog.m_nMode = step.m_bByCount ? 0 : 1;
  dialog.m_nCount = step.m_bByCount ? step.m_nCount : 0;
  if (step.m_bByCount) return;
  dialog.m_strDelimiter = step.m_strDelimiter;
  dialog.m_nInclude = step.m_bIncludeDelimiter ? 1 : 0;
  dialog.m_nMatchCase = step.m_bMatchCase ? 1 : 0;
}

void StoreExtract(const CExtractDlg& dialog, CTransformationGroupExtractOrRemove& step) {
  step.m_bByCount = dialog.m_nMode == 0;
  if (step.m_bByCount) {
    step.m_nCount = dialog.m_nCount;
    return;
  }
  step.m_strDelimiter = dialog.m_strDelimiter;
  step.m_bIncludeDelimiter = dialog.m_nInclude == 1;
  step.m_bMatchCase = dialog.m_nMatchCase == 1;
}

// Moves the ranges out of the dialog's array (it then holds none to destroy).
void TakeRanges(CGroupIntoRangesDlg& dialog, CTransformationGroupRanges& step) {
  step.m_arrRanges.RemoveAll();
  while (!dialog.m_arrRanges.IsEmpty()) step.m_arrRanges.Add(dialog.m_arrRanges.Release(0));
}

}  // namespace

CTransformFieldDlg::CTransformFieldDlg(CTarnwickDoc* doc) : CDialogLogic(IDD), m_pDoc(doc) {
  m_field.m_nKind = kFieldTransformed;
  m_strCaption = u"Transform Field";
}

bool CTransformFieldDlg::OnInitDialog() {
  RefreshPreview();
  if (m_nStartCommand != -1) SetTimer(kStartTimer, 500);
  UpdateButtons();
  return true;
}

void CTransformFieldDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kStartTimer) return;
  KillTimer(kStartTimer);
  OnCommand(static_cast<UINT>(m_nStartCommand));
}

bool CTransformFieldDlg::OnOK() {
  CNameRules rules;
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
  if (id == ID_TRANSFORM_MAPPING) {
    AddMappingStep();
    return true;
  }
  return AddStep(id);
}

bool CTransformFieldDlg::AddStep(UINT id) {
  std::unique_ptr<CTransformationGroupBase> step;
  if (id == ID_TRANSFORM_REPLACE) {
    CTransformReplaceDlg dialog;
    if (RunModal(dialog) != IDOK) return true;
    auto replace = std::make_unique<CTransformationGroupReplace>();
    replace->m_strFind = dialog.m_strFind;
    replace->m_strReplacement = dialog.m_strReplacement;
    replace->m_nMatchCase = dialog.m_nMatchCase;
    step = std::move(replace);
  } else if (id == ID_TRANSFORM_CONVERT_TO_DATE) {
    CConvertToDateDlg dialog;
    if (RunModal(dialog) != IDOK) return true;
    auto convert = std::make_unique<CTransformationGroupConvertToDate>();
    convert->m_strFormat = dialog.m_strFormat;
    convert->m_strMonthNames = dialog.m_strMonthNames;
    step = std::move(convert);
  } else if (id == ID_TRANSFORM_CONVERT_TO_NUMBER) {
    CConvertToNumberDlg dialog;
    if (RunModal(dialog) != IDOK) return true;
    auto convert = std::make_unique<CTransformationGroupConvertToNumber>();
    convert->m_strDecimalSymbol = dialog.m_strDecimalSymbol;
    step = std::move(convert);
  } else if (id == ID_TRANSFORM_CUSTOM) {
    CCustomTransformationDlg dialog;
    if (RunModal(dialog) != IDOK) return true;
    auto custom = std::make_unique<CTransformationGroupCustom>();
    custom->m_strCode = dialog.m_strCode;
    step = std::move(custom);
  } else if (id == ID_TRANSFORM_RANGES) {
    CGroupIntoRangesDlg dialog(1);
    if (RunModal(dialog) != IDOK) return true;
    auto ranges = std::make_unique<CTransformationGroupRanges>();
    TakeRanges(dialog, *ranges);
    step = std::move(ranges);
  } else {
    const auto command = std::find_if(std::begin(kExtractCommands), std::end(kExtractCommands),
                                      [id](const ExtractCommand& c) { return c.id == id; });
    if (command == std::end(kExtractCommands)) return false;
    CExtractDlg dialog;
    dialog.m_strTitle = ExtractTitle(command->extract, command->from_left);
    if (RunModal(dialog) != IDOK) return true;
    auto extract = std::make_unique<CTransformationGroupExtractOrRemove>();
    extract->m_bExtract = command->extract;
    extract->m_bFromLeft = command->from_left;
    StoreExtract(dialog, *extract);
    step = std::move(extract);
  }
  m_field.AddTransformation(std::move(step));
  ChainChanged();
  return true;
}

void CTransformFieldDlg::OnModify() {
  if (m_nSelectedRow < 0 || m_nSelectedRow >= m_field.m_arrTransformations.GetSize()) return;
  ModifyStep(*m_field.m_arrTransformations[m_nSelectedRow], m_nSelectedRow);
}

void CTransformFieldDlg::ModifyStep(CTransformationGroupBase& step, int row) {
  switch (step.GetType()) {
    case kTransformReplace: {
      auto& replace = static_cast<CTransformationGroupReplace&>(step);
      CTransformReplaceDlg dialog;
      dialog.m_strFind = replace.m_strFind;
      dialog.m_strReplacement = replace.m_strReplacement;
      dialog.m_nMatchCase = replace.m_nMatchCase;
      if (RunModal(dialog) != IDOK) return;
      replace.m_strFind = dialog.m_strFind;
      replace.m_strReplacement = dialog.m_strReplacement;
      replace.m_nMatchCase = dialog.m_nMatchCase;
      break;
    }
    case kTransformConvertToDate: {
      auto& convert = static_cast<CTransformationGroupConvertToDate&>(step);
      CConvertToDateDlg dialog;
      dialog.m_strFormat = convert.m_strFormat;
      dialog.m_strMonthNames = convert.m_strMonthNames;
      if (RunModal(dialog) != IDOK) return;
      convert.m_strFormat = dialog.m_strFormat;
      convert.m_strMonthNames = dialog.m_strMonthNames;
      break;
    }
    case kTransformExtractOrRemove: {
      auto& extract = static_cast<CTransformationGroupExtractOrRemove&>(step);
      CExtractDlg dialog;
      dialog.m_strTitle = extract.GetDescription();
      LoadExtract(dialog, extract);
      if (RunModal(dialog) != IDOK) return;
      StoreExtract(dialog, extract);
      break;
    }
    case kTransformConvertToNumber: {
      auto& convert = static_cast<CTransformationGroupConvertToNumber&>(step);
      CConvertToNumberDlg dialog;
      dialog.m_strDecimalSymbol = convert.m_strDecimalSymbol;
      if (RunModal(dialog) != IDOK) return;
      convert.m_strDecimalSymbol = dialog.m_strDecimalSymbol;
      break;
    }
    case kTransformRanges: {
      auto& ranges = static_cast<CTransformationGroupRanges&>(step);
      CGroupIntoRangesDlg dialog(0);
      for (const auto& range : ranges.m_arrRanges) dialog.m_arrRanges.Add(range->Clone());
      if (RunModal(dialog) != IDOK) return;
      TakeRanges(dialog, ranges);
      break;
    }
    case kTransformCustom: {
      auto& custom = static_cast<CTransformationGroupCustom&>(step);
      CCustomTransformationDlg dialog;
      dialog.m_strCode = custom.m_strCode;
      if (RunModal(dialog) != IDOK) return;
      custom.m_strCode = dialog.m_strCode;
      break;
    }
    case kTransformMapping:
      ModifyMappingStep(static_cast<CTransformationGroupOneToOneMapping&>(step), row);
      return;
    default:
      return;
  }
  ChainChanged();
}

void CTransformFieldDlg::AddMappingStep() {
  if (!FetchDistinctValues()) return;
  const CString values_file = MappingValuesFile(-1);
  auto step = std::make_unique<CTransformationGroupOneToOneMapping>();
  if (!RunMappingDialog(*step, values_file)) return;
  m_field.AddTransformation(std::move(step));
  ChainChanged();
}

void CTransformFieldDlg::ModifyMappingStep(CTransformationGroupOneToOneMapping& step, int row) {
  if (m_bFetched == 0) {
    if (!FetchDistinctValues()) return;
    m_bFetched = 1;
  }
  if (!RunMappingDialog(step, MappingValuesFile(row))) return;
  ChainChanged();
}

bool CTransformFieldDlg::FetchDistinctValues() {
  const CString folder = m_pDoc->CreateWorkFolder();
  const CString script_path = folder + u"/distinctvalues.vbs";
  const CString output_path = folder + u"/distinctvalues.log";
  const CString error_path = folder + u"/distinctvalues.err";
  uint32_t process_id = 0;
  const auto process =
      m_pDoc->FetchDistinctValues(&m_field, true, true, script_path, output_path, error_path, &process_id);
  if (!process || !process->IsStarted()) {
    AfxMessageBox(u"An error has occured.");
    return false;
  }
  CWaitDlg wait(process.get());
  wait.m_strMessage = u"Extracting all distinct values for this field. Please wait...";
  if (RunModal(wait) != IDOK) {
    TerminateChildScripts(static_cast<pid_t>(process_id));
    return false;
  }
  // A script that failed leaves an output file too; its message says why.
  const auto failure = ScriptRunFailure(*process, script_path, error_path);
  if (failure || !FileExists(output_path)) {
    CString text = u"An error has occured";
    if (failure && !failure->IsEmpty()) text += u"\n" + *failure;
    AfxMessageBox(text);
    return false;
  }
  m_strSourceDataFile = output_path;
  return true;
}

CString CTransformFieldDlg::MappingValuesFile(int row) {
  const int steps_before = row < 0 ? m_field.m_arrTransformations.GetSize() : row;
  if (steps_before == 0) return m_strSourceDataFile;
  WritePreviewScript(row, u"onetoone", true);
  return m_strWorkFolder + u"/onetoone_log.txt";
}

bool CTransformFieldDlg::RunMappingDialog(CTransformationGroupOneToOneMapping& step, const CString& values_file) {
  COneToOneMappingDlg dialog;
  dialog.m_strValuesFile = values_file;
  dialog.m_strDefaultCategory = step.m_strDefaultCategory;
  for (const auto& category : step.m_arrCategories) {
    dialog.m_arrAssociations.Add(std::make_unique<COneToOneAssociation>(*category));
  }
  if (RunModal(dialog) != IDOK) return false;
  step.m_strDefaultCategory = dialog.m_strDefaultCategory;
  step.m_arrCategories.RemoveAll();
  while (!dialog.m_arrAssociations.IsEmpty()) step.m_arrCategories.Add(dialog.m_arrAssociations.Release(0));
  return true;
}

void CTransformFieldDlg::OnDelete() {
  if (m_nSelectedRow < 0 || m_nSelectedRow >= m_field.m_arrTransformations.GetSize()) return;
  if (AfxMessageBox(u"Are you sure you want to delete this item ?", MB_YESNO | MB_ICONWARNING) != IDYES) return;
  m_field.m_arrTransformations.RemoveAt(m_nSelectedRow);
  m_nSelectedRow = -1;
  ChainChanged();
}

void CTransformFieldDlg::OnUp() {
  const int row = m_nSelectedRow;
  if (row < 1 || row >= m_field.m_arrTransformations.GetSize()) return;
  m_field.m_arrTransformations.InsertAt(row - 1, m_field.m_arrTransformations.Release(row));
  m_nSelectedRow = -1;
  ChainChanged();
}

void CTransformFieldDlg::OnDown() {
  const int row = m_nSelectedRow;
  if (row < 0 || row >= m_field.m_arrTransformations.GetSize() - 1) return;
  m_field.m_arrTransformations.InsertAt(row + 1, m_field.m_arrTransformations.Release(row));
  m_nSelectedRow = -1;
  ChainChanged();
}

void CTransformFieldDlg::SetSelectedRow(int row) {
  m_nSelectedRow = row >= 0 && row < m_field.m_arrTransformations.GetSize() ? row : -1;
  UpdateButtons();
}

std::vector<CString> CTransformFieldDlg::GetRowTexts() const {
  std::vector<CString> texts;
  for (const auto& step : m_field.m_arrTransformations) texts.push_back(step->GetDescription());
  return texts;
}

void CTransformFieldDlg::ChainChanged() {
  m_field.UpdateTransformedType();
  RefreshPreview();
  UpdateButtons();
}

void CTransformFieldDlg::UpdateButtons() {
  const int row = m_nSelectedRow;
  const int count = m_field.m_arrTransformations.GetSize();
  EnableControl(IDC_MODIFY, row >= 0);
  EnableControl(IDC_DELETE, row >= 0);
  EnableControl(IDC_UP, row > 0);
  EnableControl(IDC_DOWN, row >= 0 && row < count - 1);
}
