#include "designer/shell/FieldValuesFetch.h"

#include "designer/cube_build/WaitDlg.h"
#include "designer/model/AppServices.h"
#include "designer/model/DesignerServices.h"
#include "designer/shell/ScriptRunFailure.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

std::optional<CString> FetchFieldValues(CTarnwickDoc& doc, CField& field, const FieldValuesFetch& fetch) {
  const CString folder = doc.CreateWorkFolder();
  DistinctValuesRequest request;
  request.distinct = fetch.distinct;
  request.apply_criteria = fetch.apply_criteria;
  request.script_path = folder + u"/distinctvalues.vbs";
  request.output_path = folder + u"/distinctvalues.log";
  request.error_path = folder + u"/distinctvalues.err";
  const auto process = doc.Services().fetchDistinctValues(doc, field, request);
  if (!process || !process->IsStarted()) {
    AfxMessageBox(u"An error has occured.");
    return std::nullopt;
  }
  CWaitDlg wait(process.get());
  if (!fetch.wait_message.IsEmpty()) wait.m_strMessage = fetch.wait_message;
  if (RunModal(wait) != IDOK) {
    TerminateChildScripts(process->GetId());
    return std::nullopt;
  }
  // A script that failed leaves an output file too; its message says why.
  const auto failure = ScriptRunFailure(*process, request.script_path, request.error_path);
  if (failure || !pelmaris::core::FileExists(request.output_path)) {
    CString text = u"An error has occured";
    if (failure && !failure->IsEmpty()) text += u"\n" + *failure;
    AfxMessageBox(text);
    return std::nullopt;
  }
  return request.output_path;
}
