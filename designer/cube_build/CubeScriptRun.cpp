#include "designer/cube_build/CubeScriptRun.h"

#include <filesystem>

#include "designer/cube_build/CubeScriptGenerator.h"
#include "designer/cube_build/Launchers.h"
#include "designer/cube_build/WaitBuildDlg.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/UnknownFieldReference.h"
#include "platform/core/exceptions.h"
#include "platform/core/private_file.h"
#include "platform/core/text_codec.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"

namespace {

using pelmaris::core::LogValue;

std::string EncodeLines(const CStringArray& lines) {
  std::string bytes = pelmaris::core::ByteOrderMarkBytes(pelmaris::core::TextEncoding::Utf16Le);
  for (const CString& line : lines) {
    bytes += pelmaris::core::Utf16ToUtf16LeBytes(line.Str());
    bytes += pelmaris::core::Utf16ToUtf16LeBytes(u"\r\n");
  }
  return bytes;
}

}  // namespace

void WriteScriptFile(const CString& path, const CStringArray& lines) {
  pelmaris::core::WritePrivateFileOrThrow(path, EncodeLines(lines));
}

pelmaris::core::ProcessOptions ScriptProcessOptions(const CString& folder, const CString& log_path) {
  pelmaris::core::ProcessOptions options;
  const CString script = folder + u"/cube.vbs";
  if (!log_path.IsEmpty()) {
    options.argv = {GetScriptHostPath(), u"/nologo", script};
    options.stdout_file = log_path;
    options.stdout_append = true;
    options.stderr_to_stdout = true;
    return options;
  }
  options.argv = {GetScriptHostPath(), u"//U", u"/nologo", script};
  options.stdout_file = folder + u"/cube.log";
  options.stderr_file = folder + u"/cube.err";
  return options;
}

namespace {

// The failure as the preview shows a script's own: its error file, over a stale page.
void WritePreviewFailure(const CString& folder, const CString& message) {
  std::filesystem::remove((folder + u"/cube.txt").ToUtf8());
  CStringArray lines;
  lines.Add(message);
  WriteScriptFile(folder + u"/cube.err", lines);
}

// The failure for an expression that names a field its query does not have; empty when none.
CString UnknownReferenceMessage(const CQuery& query, const CString& expression, const CString& owner) {
  const CString reference = FindUnknownFieldReference(query, expression);
  if (reference.IsEmpty()) return {};
  return u"The expression of " + owner + u" in query \"" + LogValue(query.m_strName) + u"\" refers to " +
         LogValue(reference) + u", which is not a field of that query.";
}

// The first unknown field reference of the project's expressions, as a message; empty when none.
CString FieldReferenceFailure(const CTarnwickDoc& doc) {
  for (const auto& query : doc.m_arrQueries) {
    for (const auto& dimension : doc.m_arrDimensions) {
      for (const auto& level : dimension->m_arrLevels) {
        const CString level_name = u"level \"" + LogValue(level->m_strName) + u"\"";
        CString failure = UnknownReferenceMessage(*query, level->GetExpression(query.get()), level_name);
        if (!failure.IsEmpty()) return failure;
        for (const auto& property : level->m_arrProperties) {
          failure = UnknownReferenceMessage(*query, property->GetExpression(query->GetIdentifier()),
                                            u"property \"" + LogValue(property->m_strName) + u"\" of " + level_name);
          if (!failure.IsEmpty()) return failure;
        }
      }
    }
    for (const auto& measure : doc.m_arrMeasures) {
      if (measure->m_nKind != kMeasureStored) continue;
      const CString failure = UnknownReferenceMessage(*query, measure->GetExpression(query.get()),
                                                      u"measure \"" + LogValue(measure->m_strName) + u"\"");
      if (!failure.IsEmpty()) return failure;
    }
  }
  return {};
}

// Left as it stands, an unknown reference would stop the script with a compile error at a line
// of a deleted file. The preview runs at every change, so it only writes the failure line.
void RefuseUnknownFieldReferences(CTarnwickDoc& doc, const CString& folder, bool preview) {
  const CString failure = FieldReferenceFailure(doc);
  if (failure.IsEmpty()) return;
  doc.m_strErrorText = failure;
  if (preview) {
    WritePreviewFailure(folder, failure);
  } else {
    AfxMessageBox(failure, MB_OK | MB_ICONERROR);
  }
  AfxThrowUserException();
}

}  // namespace

std::unique_ptr<pelmaris::core::Process> GenerateCubeScript(CTarnwickDoc& doc, const CString& folder, int batch,
                                                            int preview) {
  RefuseUnknownFieldReferences(doc, folder, preview != 0);
  CCubeScriptGenerator generator(doc, folder, preview != 0);
  const CString script_path = folder + u"/cube.vbs";
  WriteScriptFile(script_path, generator.Generate());

  const CString log_path = batch ? doc.m_strBuildLogPath : CString();
  auto process = std::make_unique<pelmaris::core::Process>();
  if (!process->Start(ScriptProcessOptions(folder, log_path))) {
    AfxMessageBox(u"The cube could not be built: the script host could not be started.\n" + process->GetError(),
                  MB_OK | MB_ICONERROR);
    return nullptr;
  }
  if (batch || preview) return process;

  CWaitBuildDlg dialog(process.get(), process->GetId());
  dialog.m_strLogFile = folder + u"/cube.log";
  dialog.m_strErrorFile = folder + u"/cube.err";
  dialog.m_strScriptFile = script_path;
  dialog.m_strSql = generator.GetSqlText();
  if (RunWaitBuildDialog(dialog) == IDOK) OpenCubeInBrowser(doc);
  return process;
}
