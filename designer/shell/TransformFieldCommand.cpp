/*
 * Runs the transform dialog for a field in three steps: fetch sample values, build a request,
 * store the result. The dialog works on copies of the steps, and the document's fields change only
 * when a result comes back. A plain field is never altered itself; its result goes into a new
 * transformed field of the same table.
 */
#include "designer/shell/TransformFieldCommand.h"

#include "designer/model/DesignerServices.h"
#include "designer/shell/DiagramCommands.h"
#include "designer/shell/DiagramDialogHooks.h"
#include "designer/shell/FieldValuesFetch.h"

namespace {

// The transformed field the result goes to: the field itself, or a new one below the plain
// field and the transformed fields that follow it.
CField& Target(CField& field) {
  if (field.IsTransformed()) return field;
  CTable& table = *field.m_pTable;
  auto made = std::make_unique<CField>();
  made->m_nKind = kFieldTransformed;
  made->m_pTable = &table;
  made->m_strSourceFieldName = field.m_strName;
  // Taken before the move, since made is empty afterwards. The field itself stays where it is on
  // the heap, so the returned reference remains valid while the table owns it.
  CField* target = made.get();
  table.m_arrFields.InsertAt(TransformedFieldPosition(table, &field), std::move(made));
  return *target;
}

}  // namespace

CTransformFieldRequest MakeTransformFieldRequest(CTarnwickDoc& doc, CField& field, int start_command,
                                                 const CString& values_file) {
  CTransformFieldRequest request;
  request.doc = &doc;
  request.table = field.m_pTable;
  request.startCommand = start_command;
  request.workFolder = doc.CreateWorkFolder();
  request.sourceDataFile = values_file;
  if (!field.IsTransformed()) {
    request.basedOn = FieldReferenceText(field);
    request.fieldName = field.m_strName + u" Transformed";
    request.sourceColumn = field.m_strName;
    return request;
  }
  // Set only for an existing transformed field. Its steps are cloned, so edits in the dialog that
  // end in Cancel do not reach the field.
  request.editedField = &field;
  for (const auto& step : field.m_arrTransformations) request.steps.push_back(step->Clone());
  request.basedOn = u"{" + field.m_pTable->m_strDisplayName + u"}.{" + field.m_strSourceFieldName + u"}";
  request.sourceColumn = field.m_strSourceFieldName;
  request.fieldName = field.m_strName;
  return request;
}

void StoreTransformFieldResult(CTarnwickDoc& doc, CField& field, CTransformFieldResult& result) {
  doc.SetModifiedFlag(true);
  // The table's preview shows its transformed fields: a kept one would lack or misstate this one.
  field.m_pTable->m_bPreviewChanged = true;
  CField& target = Target(field);
  target.m_strName = result.fieldName;
  // The old steps go first, so that the result replaces them instead of being appended. The type
  // is updated last, when the new steps are in place. The steps are moved out of result, which is
  // used up by this call.
  target.RemoveAllTransformations();
  for (auto& step : result.steps) target.AddTransformation(std::move(step));
  target.UpdateTransformedType();
}

bool TransformField(CTarnwickDoc& doc, CField& field, int start_command) {
  const auto values = TransformValuesFile(
      FetchFieldValues(doc, field, {.distinct = false, .apply_criteria = true, .wait_message = {}}));
  // False here means no sample values, and below a cancelled dialog; in both cases
  // StoreTransformFieldResult has not run.
  if (!values) return false;
  CTransformFieldRequest request = MakeTransformFieldRequest(doc, field, start_command, *values);
  std::optional<CTransformFieldResult> result = doc.Services().transformFieldDialog(request);
  if (!result) return false;
  StoreTransformFieldResult(doc, field, *result);
  return true;
}
