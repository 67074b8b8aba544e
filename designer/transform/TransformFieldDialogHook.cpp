#include "designer/transform/TransformFieldDialogHook.h"

#include "designer/model/Table.h"
#include "designer/transform/TransformFieldDlg.h"
#include "platform/core/dialog_logic.h"

std::optional<CTransformFieldResult> RunTransformFieldDialog(CTransformFieldRequest& request) {
  CTransformFieldDlg dialog(request.doc);
  dialog.m_nStartCommand = request.startCommand > 0 ? request.startCommand : -1;
  dialog.m_strWorkFolder = request.workFolder;
  dialog.m_strSourceDataFile = request.sourceDataFile;
  dialog.m_strBasedOn = request.basedOn;
  dialog.m_strFieldName = request.fieldName;
  dialog.m_field.m_pTable = request.table;
  dialog.m_field.m_strSourceFieldName = request.sourceColumn;
  for (auto& step : request.steps) dialog.m_field.AddTransformation(std::move(step));
  request.steps.clear();
  if (request.table) {
    for (const auto& field : request.table->m_arrFields) {
      if (field.get() != request.editedField) dialog.m_otherFieldNames.push_back(field->m_strName);
    }
  }
  if (RunModal(dialog) != IDOK) return std::nullopt;
  CTransformFieldResult result;
  result.fieldName = dialog.m_strFieldName;
  for (const auto& step : dialog.m_field.m_arrTransformations) result.steps.push_back(step->Clone());
  return result;
}

void InstallTransformFieldDialog() { SetTransformFieldDialog(RunTransformFieldDialog); }
