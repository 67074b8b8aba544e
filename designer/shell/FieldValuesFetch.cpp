/*
 * Runs the script that writes a field's values to a file and turns the outcome into one End code.
 * FetchFieldValues starts the process in a new work folder, waits in a modal dialog, then looks
 * for a script failure and for the output file, in that order. TransformValuesFile takes that
 * result and either hands on the file path or shows the matching message.
 */
#include "designer/shell/FieldValuesFetch.h"

#include "designer/cube_build/WaitDlg.h"
#include "designer/model/AppServices.h"
#include "designer/model/DesignerServices.h"
#include "designer/shell/ScriptRunFailure.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

FetchedFieldValues FetchFieldValues(CTarnwickDoc& doc, CField& field, const FieldValuesFetch& fetch) {
  using End = FetchedFieldValues::End;
  const CString folder = doc.CreateWorkFolder();
  DistinctValuesRequest request;
  request.distinct = fetch.distinct;
  request.apply_criteria = fetch.apply_criteria;
  request.script_path = folder + u"/distinctvalues.vbs";
  request.output_path = folder + u"/distinctvalues.log";
  request.error_path = folder + u"/distinctvalues.err";
  const auto process = doc.Services().fetchDistinctValues(doc, field, request);
  // Both a null process and one that did not start end here, so the code below can use the process
  // freely.
  if (!process || !process->IsStarted()) return {End::kNotStarted, {}, {}};
  CWaitDlg wait(process.get());
  if (!fetch.wait_message.IsEmpty()) wait.m_strMessage = fetch.wait_message;
  if (RunModal(wait) != IDOK) {
    // Closing the wait does not stop the script, so its process tree is ended by id before
    // returning.
    TerminateChildScripts(process->GetId());
    return {End::kCancelled, {}, {}};
  }
  // A script that failed leaves an output file too; its message says why.
  if (const auto failure = ScriptRunFailure(*process, request.script_path, request.error_path)) {
    return {End::kFailed, {}, *failure};
  }
  // Checked after the failure test, so a missing file means that the script reported no error.
  if (!pelmaris::core::FileExists(request.output_path)) return {End::kNoOutput, {}, {}};
  return {End::kValues, request.output_path, {}};
}

std::optional<CString> TransformValuesFile(const FetchedFieldValues& fetched) {
  using End = FetchedFieldValues::End;
  switch (fetched.end) {
    case End::kValues:
      return fetched.file;
    case End::kCancelled:
      return std::nullopt;
    case End::kNotStarted:
      AfxMessageBox(u"An error has occured.");
      return std::nullopt;
    case End::kFailed:
    case End::kNoOutput:
      break;
  }
  CString text = u"An error has occured";
  // The script's own message goes on a second line; for kNoOutput failure is empty and the general
  // text stands alone.
  if (!fetched.failure.IsEmpty()) text += u"\n" + fetched.failure;
  AfxMessageBox(text);
  return std::nullopt;
}
