#include "designer/shell/TransformFieldCommand.h"

#include <filesystem>

#include "designer/cube_build/WaitDlg.h"
#include "designer/model/AppServices.h"
#include "designer/shell/DiagramCommands.h"
#include "designer/shell/DiagramDialogHooks.h"
#include "platform/core/process.h"

namespace {

CTransformFieldRequest MakeRequest(CTarnwickDoc& doc, CField& field, int start_command, const CString& output) {
  CTransformFieldRequest request;
  request.doc = &doc;
  request.table = field.m_pTable;
  request.startCommand = start_command;
  request.workFolder = doc.CreateWorkFolder();
  request.sourceDataFile = output;
  if (!field.IsTransformed()) {
    request.basedOn = FieldReferenceText(field);
    request.fieldName = field.m_strName + u" Transformed";
    request.sourceColumn = field.m_strName;
    return request;
  }
  request.editedField = &field;
  for (const auto& step : field.m_arrTransformations) request.steps.push_back(step->Clone());
  request.basedOn = u"{" + field.m_pTable->m_strDisplayName + u"}.{" + field.m_strSourceFieldName + u"}";
  request.sourceColumn = field.m_strSourceFieldName;
  request.fieldName = field.m_strName;
  return request;
}

// The transformed field the result goes to: the field itself, or a new one below the plain
// field and the transformed fields that follow it.
CField& Target(CField& field) {
  if (field.IsTransformed()) return field;
  CTable& table = *field.m_pTable;
  auto made = std::make_unique<CField>();
  made->m_nKind = kFieldTransformed;
  made->m_pTable = &table;
  made->m_strSourceFieldName = field.m_strName;
  CField* target = made.get();
  table.m_arrFields.InsertAt(TransformedFieldPosition(table, &field), std::move(made));
  return *target;
}

}  // namespace

bool TransformField(CTarnwickDoc& doc, CField& field, int start_command) {
  const CString folder = doc.CreateWorkFolder();
  const CString script = folder + u"/distinctvalues.vbs";
  const CString output = folder + u"/distinctvalues.log";
  const CString error = folder + u"/distinctvalues.err";
  uint32_t process_id = 0;
  std::unique_ptr<pelmaris::core::Process> process =
      doc.FetchDistinctValues(&field, false, true, script, output, error, &process_id);
  CWaitDlg wait(process.get());
  if (RunModal(wait) != IDOK) {
    if (process_id) TerminateChildScripts(static_cast<pid_t>(process_id));
    return false;
  }
  if (!std::filesystem::exists(output.ToUtf8())) return false;
  const TransformFieldDialog& dialog = GetTransformFieldDialog();
  if (!dialog) return false;
  CTransformFieldRequest request = MakeRequest(doc, field, start_command, output);
  std::optional<CTransformFieldResult> result = dialog(request);
  if (!result) return false;
  doc.SetModifiedFlag(true);
  CField& target = Target(field);
  target.m_strName = result->fieldName;
  target.RemoveAllTransformations();
  for (auto& step : result->steps) target.AddTransformation(std::move(step));
  target.UpdateTransformedType();
  return true;
}
