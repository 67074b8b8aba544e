#include "designer/app/UnattendedBuild.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "designer/app/UnattendedDocumentHost.h"
#include "designer/cube_build/CubeScriptRun.h"
#include "designer/cube_build/WaitBuildDlg.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/HeadlessDesignerServices.h"
#include "designer/sources/PathParts.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"
#include "platform/core/whole_path.h"

namespace {

using pelmaris::core::LogValue;

CString ErrnoText() { return CString(std::string(std::strerror(errno))); }

// Why the file cannot be opened that way; empty when it can.
CString OpenFailure(const CString& path, int flags) {
  std::error_code error;
  if (std::filesystem::is_directory(path.ToUtf8(), error)) return u"it is a folder";
  const int descriptor = ::open(path.ToUtf8().c_str(), flags | O_CLOEXEC, 0600);
  if (descriptor < 0) return ErrnoText();
  ::close(descriptor);
  return {};
}

// Every message goes to standard error, where whoever started the run sees it, and to the
// log, where a scheduled run leaves it.
void SendMessagesTo(pelmaris::core::HeadlessUiServices& ui, const CString& log) {
  ui.SetLogSink([file = log.ToUtf8()](std::string_view entry) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(entry.size()), entry.data());
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << entry << "\r\n";
  });
}

int Fail(const CString& message) {
  AfxMessageBox(message, MB_OK | MB_ICONERROR);
  return kUnattendedFailure;
}

// Loads the project; the reason of a failure has been reported.
bool LoadProject(CTarnwickDoc& doc, const CString& project) {
  if (project.IsEmpty()) {
    Fail(u"No project file was given to build.");
    return false;
  }
  const CString failure = OpenFailure(project, O_RDONLY);
  if (!failure.IsEmpty()) {
    Fail(u"The project file " + LogValue(project) + u" cannot be opened: " + failure + u".");
    return false;
  }
  // The loader reports what it refuses.
  return doc.LoadProjectFile(project);
}

// Without a log of its own the script's output stays in the work folder, which goes with the
// document: what it printed goes on to standard output, and why it failed to standard error
// (through the headless messages), where whoever started the build (cron's line) keeps them.
void PassOnScriptOutput(const CString& folder, int exit_code) {
  const std::string printed = ReadUtf16File(folder + u"/cube.log").ToUtf8();
  std::fwrite(printed.data(), 1, printed.size(), stdout);
  std::fflush(stdout);
  const CString failure = ScriptErrorMessage(ReadUtf16File(folder + u"/cube.err"), folder + u"/cube.vbs");
  if (!failure.IsEmpty()) {
    AfxMessageBox(failure, MB_OK | MB_ICONERROR);
  } else if (exit_code != kUnattendedBuilt && exit_code != kUnattendedEmptyCube) {
    CString message;
    message.Format(u"The cube could not be built: the script host ended with exit code %d.", exit_code);
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
  }
}

int BuildCube(CTarnwickDoc& doc) {
  const CString folder = doc.CreateWorkFolder();
  // The host ends with this process however it is stopped (see Process).
  auto process = GenerateCubeScript(doc, folder, 1, 0);
  if (!process) return kUnattendedFailure;
  const int exit_code = process->Wait();
  if (doc.m_strBuildLogPath.IsEmpty()) PassOnScriptOutput(folder, exit_code);
  return exit_code;
}

}  // namespace

int RunUnattendedBuild(const CMyCommandLineInfo& info) {
  // Nobody is there to answer: every message goes to the log and to standard error.
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  pelmaris::core::UiServices::SetCurrent(&ui);
  if (!info.m_strLogFileProblem.IsEmpty()) return Fail(info.m_strLogFileProblem);
  if (!info.m_strLogFile.IsEmpty()) {
    const CString failure = OpenFailure(info.m_strLogFile, O_WRONLY | O_APPEND | O_CREAT);
    if (!failure.IsEmpty()) {
      return Fail(u"The log file " + LogValue(info.m_strLogFile) + u" cannot be written: " + failure + u".");
    }
    SendMessagesTo(ui, info.m_strLogFile);
  }
  static UnattendedDocumentHost host;
  pelmaris::core::DocumentHost::SetCurrent(&host);

  CDesignerServices services;
  FillHeadlessDesignerServices(services);
  CTarnwickDoc doc;
  doc.UseServices(services);
  doc.SetModifiedFlag(false);
  doc.m_bBatch = true;
  if (!info.m_strFileNameProblem.IsEmpty()) return Fail(info.m_strFileNameProblem);
  const CString project = info.m_strFileName.IsEmpty() ? CString() : pelmaris::core::WholePath(info.m_strFileName);
  if (!LoadProject(doc, project)) return kUnattendedFailure;
  doc.SetPathName(project);
  doc.SetTitle(FileNamePart(project));
  doc.m_strBuildLogPath = info.m_strLogFile;
  try {
    return BuildCube(doc);
  } catch (const CException& error) {
    // The generator has reported a refused statement already; a file error has not.
    if (!dynamic_cast<const CUserException*>(&error)) AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONERROR);
    return kUnattendedFailure;
  }
}
