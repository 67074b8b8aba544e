// What leaves the browser: the Excel export script, the workbook script and its runs, and
// the dashboard hand-over record.
#include <bit>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "brisova_document_resources.h"
#include "browser/document/CommandIds.h"
#include "browser/document/PelmarisReaderApp.h"
#include "browser/document/PelmarisReaderDoc.h"
#include "browser/document/QueryWorker.h"
#include "browser/document/RefreshWorkbooksDlg.h"
#include "browser/document/ScriptCommands.h"
#include "platform/core/file.h"
#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "platform/core/split_array.h"
#include "platform/core/text_codec.h"
#include "platform/core/ui_services.h"

using pelmaris::core::FileExists;

namespace {

void WriteBytes(CFile& file, const std::string& bytes) {
  file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// The spreadsheet stand-in saves each workbook a script shows as workbook_<8 letters>.xlsx in
// the temporary folder (same pattern as its NewDisplayPath); the ones there now.
std::set<std::string> SavedWorkbooks() {
  std::set<std::string> found;
  std::error_code error;
  const std::filesystem::path folder((pelmaris::core::GetProductFolder() + u"/Temp").ToUtf8());
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("workbook_") && name.ends_with(".xlsx")) found.insert(entry.path().string());
  }
  return found;
}

// A workbook nobody could open moves to the user's documents folder, where a file manager and
// a spreadsheet program look first: the temporary folder is hidden and meant for files the
// programs use while they run. The path it now has; the old one when it cannot move (a file of
// that name is there already, say).
CString KeepWorkbook(const CString& workbook) {
  const std::filesystem::path from(workbook.ToUtf8());
  const std::filesystem::path to = std::filesystem::path(pelmaris::core::GetDocumentsFolder().ToUtf8()) / from.filename();
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return CString(to.string());
  if (errno != EXDEV) return workbook;
  std::error_code error;
  if (!std::filesystem::copy_file(from, to, error)) return workbook;
  std::filesystem::remove(from, error);
  return CString(to.string());
}

// The script has made its workbooks visible: the spreadsheet's window belongs to the desktop,
// whatever mode the script host ran in.
void ShowSavedWorkbooks(const std::set<std::string>& before) {
  for (const std::string& path : SavedWorkbooks()) {
    if (before.count(path)) continue;
    const CString workbook(path);
    pelmaris::core::OpenWithDesktopReportingFailure(workbook, [workbook] {
      AfxMessageBox(u"No program could open the workbook. It was saved as:\r\n" + KeepWorkbook(workbook));
    });
  }
}

// The host runs without a display, so that its spreadsheet does not open the workbooks too:
// the browser opens each once and can say when no program could.
pelmaris::core::ProcessOptions WorkbookScriptOptions(std::vector<CString> argv) {
  pelmaris::core::ProcessOptions options;
  options.argv = std::move(argv);
  options.environment = {{u"DISPLAY", u""}};
  return options;
}

// What the script host wrote to its error output, read once and removed.
CString TakeHostErrors(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(path.ToUtf8().c_str());
  return CString(pelmaris::core::Utf8ToUtf16(bytes)).Trim();
}

}  // namespace

void CPelmarisReaderDoc::OpenExportScript() {
  if (m_ExportScriptFile) m_ExportScriptFile->Abort();
  m_ExportScriptFile.reset();
  try {
    auto file = std::make_unique<pelmaris::core::AtomicFile>(m_strExportScriptPath, 0600);
    WriteBytes(*file, "\xFF\xFE");
    m_ExportScriptFile = std::move(file);
  } catch (const CException&) {
    // Harmless: Export to Excel runs only a complete script, and the last one stays.
  }
}

void CPelmarisReaderDoc::WriteExportScriptLine(const CString& line) {
  WriteExportScriptText(line.Str());
  WriteExportScriptText(u"\r\n");
}

void CPelmarisReaderDoc::WriteExportScriptText(std::u16string_view text) {
  if (!m_ExportScriptFile) return;
  try {
    if constexpr (std::endian::native == std::endian::little) {
      // The text in memory is its UTF-16LE bytes already: a view's whole script, written as is.
      m_ExportScriptFile->Write(text.data(), static_cast<unsigned>(text.size() * sizeof(char16_t)));
    } else {
      WriteBytes(*m_ExportScriptFile, pelmaris::core::Utf16ToUtf16LeBytes(text));
    }
  } catch (const CException&) {
    m_ExportScriptFile->Abort();  // an incomplete script never replaces the last one
    m_ExportScriptFile.reset();
  }
}

void CPelmarisReaderDoc::CloseExportScript() {
  if (!m_ExportScriptFile) return;
  try {
    m_ExportScriptFile->Commit();
  } catch (const CException&) {
    m_ExportScriptFile->Abort();  // the previous script stays in place
  }
  m_ExportScriptFile.reset();
}

void CPelmarisReaderDoc::OnExportToExcel() {
  if (!FileExists(m_strExportScriptPath)) return;
  const pelmaris::core::ProcessOptions options = WorkbookScriptOptions(ExportScriptArguments(m_strExportScriptPath));
  const std::set<std::string> before = SavedWorkbooks();
  pelmaris::core::Process host;
  if (!host.Start(options)) return;  // the host in batch mode would not have shown anything either
  ProcessWaitable waitable(host);
  WaitForWorkerThread(GetServices(), waitable);
  host.Wait();
  ShowSavedWorkbooks(before);
}

void CPelmarisReaderDoc::OnExcel() {
  if (CPelmarisReaderApp::GetExcelVersion() <= 9) AfxMessageBox(u"This feature requires Excel 2002 or later.");
}

CString CPelmarisReaderDoc::GetOpenCubeScriptPath() {
  const CString folder = pelmaris::core::GetLocalAppDataFolder() + u"/Pelmaris/Temp";
  const int created = pelmaris::core::CreateDirectoryRecursive(folder);
  if (!pelmaris::core::IsCreatedFolderResult(created)) {
    AfxMessageBox(u"Could not create the following temporary directory :\n" + folder);
    AfxThrowUserException();
  }
  const CString path = folder + u"/opencube.vbs";
  if (m_bRewriteOpenCubeScript) {
    m_bRewriteOpenCubeScript = 0;
    ::unlink(path.ToUtf8().c_str());  // written anew once a run
  }
  if (FileExists(path)) return path;
  const auto resource = brisova_document_resources::Find("opencube.vbs");
  if (resource.empty()) return path;
  std::string text(resource.begin(), resource.end());
  // The script is kept with either line end; it is written with CR LF.
  CString script = pelmaris::core::Windows1252ToUtf16(text);
  script.Replace(u"\r\n", u"\n");
  script.Replace(u"\n", u"\r\n");
  CStdioFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
  std::string bytes;
  for (const CString& line : CSplitArray(script)) bytes += pelmaris::core::Utf16ToWindows1252(line.Str()) + "\r\n";
  WriteBytes(file, bytes);
  file.Close();
  return path;
}

void CPelmarisReaderDoc::OnOpenCubeInNewWorkbook() {
  if (!FileExists(GetPathName())) return;
  const CString script = GetOpenCubeScriptPath();
  pelmaris::core::ProcessOptions options = WorkbookScriptOptions(OpenCubeArguments(script, GetPathName()));
  // The host runs without a display, so its own error box cannot show: the browser shows it.
  options.stderr_file = script + u".err";
  const std::set<std::string> before = SavedWorkbooks();
  pelmaris::core::Process host;
  if (!host.Start(options)) {
    AfxMessageBox(u"Could not start the script host: " + host.GetError(), MB_OK | MB_ICONERROR);
    return;
  }
  ProcessWaitable waitable(host);
  WaitForWorkerThread(GetServices(), waitable);
  const int exit_code = host.Wait();
  const CString errors = TakeHostErrors(options.stderr_file);
  if (exit_code != 0) {
    CString text = errors;
    if (text.IsEmpty()) text.Format(u"The workbook script failed (exit code %d).", exit_code);
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
  }
  ShowSavedWorkbooks(before);
}

void CPelmarisReaderDoc::OnRefreshWorkbooks() {
  if (GetPathName().IsEmpty()) return;
  const CString list_path = GetWorkbookListPath();
  CRefreshWorkbooksDlg dialog(GetServices());
  // A list not read whole is shown but never written over.
  const bool whole = dialog.m_WorkbookList.Load(list_path);
  const int answer = RunModal(dialog);
  if (whole) {
    if (!dialog.m_WorkbookList.Save(list_path)) AfxMessageBox(u"Could not save " + list_path + u".");
  } else {
    AfxMessageBox(u"The workbook list " + list_path + u" could not be read; it was left unchanged.");
  }
  if (answer != IDOK) return;
  for (const auto& workbook : dialog.m_WorkbookList.m_Workbooks) {
    pelmaris::core::ProcessOptions options;
    options.argv = RefreshWorkbookArguments(GetOpenCubeScriptPath(), dialog.m_bQuickRefresh, workbook->m_strPath);
    pelmaris::core::Process host;
    if (!host.Start(options)) continue;
    ProcessWaitable waitable(host);
    GetServices().waitUntilEnded(waitable, {});
  }
}

std::vector<std::uint8_t> CPelmarisReaderDoc::ClipboardReportRecord() const {
  CMemFile memory(1024);
  CArchive archive(&memory, CArchive::store, 4096);
  archive << std::int32_t{1} << std::int32_t{GetViewType()} << GetPathName() << m_strLastMdx;
  archive.Close();
  const std::vector<std::uint8_t>& bytes = memory.Bytes();
  const auto count = static_cast<std::uint32_t>(bytes.size());
  std::vector<std::uint8_t> record{static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                   static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
  std::copy(bytes.begin(), bytes.end(), std::back_inserter(record));  // a range insert: GCC 12 misreads its bounds
  return record;
}
