/*
 * Finds the files that templates refer to and stores them in the document as dependency records.
 * ScanTemplateDependencies works through a list of references, asks for each new one in a text or
 * image dialog, and adds what imported text refers to at the end of the same list.
 * CheckFolderReferences handles references with a folder part, which the scan skips, and collects
 * existing files into known_files; passed on to the scan, these supply the dialogs' suggested
 * sources. Dialogs go through a DialogRunner, so a caller can replace the modal loop.
 */
#include "dashboard/shell/TemplateScan.h"

#include <fstream>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/shell/FindAndReplaceDlg.h"
#include "dashboard/shell/ImportImageDependencyDlg.h"
#include "dashboard/shell/ImportTextDependencyDlg.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/file_system_path.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"

namespace {

bool HasFolderPart(const CString& reference) { return reference.Find(u'/') >= 0 || reference.Find(u'\\') >= 0; }

bool HasDependency(const CDashboardDoc& document, const CString& name) {
  for (const auto& dependency : document.m_arrFileDependencies) {
    if (dependency->m_strName.CompareNoCase(name) == 0) return true;
  }
  return false;
}

void AddRecord(CDashboardDoc& document, const CString& name, int kind, std::vector<std::uint8_t> data) {
  auto record = std::make_unique<CFileDependency>();
  record->m_strName = name;
  record->m_nKind = kind;
  record->m_time = pelmaris::core::CurrentTimeT();
  // Read before the move below, which gives the bytes away.
  record->m_nSize = static_cast<int>(data.size());
  record->m_data = std::move(data);
  document.m_arrFileDependencies.Add(std::move(record));
}

void ImportText(CDashboardDoc& document, const CString& reference, CStringArray& refs, CStringArray& known_files,
                const DialogRunner& runner) {
  CImportTextDependencyDlg dialog(known_files, runner);
  dialog.m_strName = reference;
  dialog.m_strSource = FindKnownFile(reference, known_files);
  if (RunDialog(runner, dialog) != IDOK) {
    // Cancel still leaves a record without data, so later mentions of this name are not asked
    // about again. Kind -1 sets it apart from imported text, which gets 1.
    AddRecord(document, dialog.m_strName, -1, {});
    return;
  }
  AddRecord(document, dialog.m_strName, 1, Utf16Bytes(dialog.m_strText));
  // New references go into the list the scan is still walking, so a stylesheet's own images get
  // their turn later.
  CollectFileReferences(dialog.m_strText, refs);
}

void ImportImage(CDashboardDoc& document, const CString& reference, const CStringArray& known_files,
                 const DialogRunner& runner) {
  CImportImageDependencyDlg dialog;
  dialog.m_strName = reference;
  dialog.m_strSource = FindKnownFile(reference, known_files);
  if (RunDialog(runner, dialog) != IDOK) {
    // A cancelled image keeps kind 0, the same as an imported one; only its data is empty.
    AddRecord(document, dialog.m_strName, 0, {});
    return;
  }
  // This temporary record supplies the bytes alone; AddRecord sets name, time and size on the one
  // that is stored.
  CFileDependency read(dialog.m_strName, dialog.m_strSource, 0);
  AddRecord(document, dialog.m_strName, 0, std::move(read.m_data));
}

}  // namespace

int RunDialog(const DialogRunner& runner, CDialogLogic& dialog) { return runner ? runner(dialog) : RunModal(dialog); }

CString FileNamePart(const CString& path) {
  // ReverseFind gives -1 for a missing separator. For "a/b\c.css" the positions are 1 and 3, so
  // Mid(4) returns "c.css"; with neither present, Mid(0) returns the whole text.
  const int separator = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
  return path.Mid(separator + 1);
}

std::vector<std::uint8_t> Utf16Bytes(const CString& text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(text.GetLength()) * 2);
  for (const char16_t unit : text.Str()) {
    // Low byte first and no byte order mark: U+20AC is stored as AC 20.
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

CStringArray CheckFolderReferences(const CString& text, const CString& source_folder, CStringArray& known_files,
                                   const DialogRunner& runner) {
  CStringArray refs;
  CollectFileReferences(text, refs);
  CFindAndReplaceDlg dialog;
  for (const CString& reference : refs) {
    if (HasFolderPart(reference)) dialog.AddSearchString(reference);
    // Without a source folder the references are still gathered for the dialog, but no files are
    // looked up.
    if (source_folder.IsEmpty()) continue;
    // The folder is the file system's own, so a "\" in its names stays; the page's reference
    // may be written with Windows' separators.
    const CString candidate(pelmaris::core::FileSystemPath((source_folder + u"/" + reference).Str()).string());
    if (pelmaris::core::FileExists(candidate)) known_files.Add(candidate);
  }
  // An empty result means either that no reference had a folder part or that the dialog was
  // cancelled.
  if (dialog.m_arrSearch.IsEmpty() || RunDialog(runner, dialog) != IDOK) return {};
  return dialog.m_arrSearch;
}

int ScanTemplateDependencies(CDashboardDoc& document, CStringArray& known_files, const DialogRunner& runner) {
  CStringArray refs;
  CollectFileReferences(document.m_dashboard.GetValue(IDS_TEMPLATE), refs);
  for (const auto& report : document.m_arrReports) CollectFileReferences(report->GetValue(IDS_PORTLET_TEMPLATE), refs);
  const int before = document.m_arrFileDependencies.GetSize();
  for (int ref_idx = 0; ref_idx < refs.GetSize(); ++ref_idx) {  // the array grows while we go
    // A copy, because the import may add to refs and so move its elements.
    const CString reference = refs[ref_idx];
    // Names are compared ignoring case, so "Logo.png" is passed over once "logo.png" has a record.
    if (HasDependency(document, reference) || HasFolderPart(reference)) continue;
    if (IsTextDependencyName(reference)) {
      ImportText(document, reference, refs, known_files, runner);
    } else {
      ImportImage(document, reference, known_files, runner);
    }
  }
  // Cancelled imports count too, since they also add a record.
  return document.m_arrFileDependencies.GetSize() - before;
}

bool IsTextDependencyName(const CString& name) {
  const int point = name.ReverseFind(u'.');
  // A name without a point is taken as an extension itself, so plain "css" counts as text.
  const CString extension = point >= 0 ? name.Mid(point + 1) : name;
  return extension.CompareNoCase(u"js") == 0 || extension.CompareNoCase(u"css") == 0;
}

CString DependencyBrowseFilter(const CString& name) {
  const int point = name.ReverseFind(u'.');
  // A leading point is not an extension here: ".css" gets the general filter. "logo.Png" gives
  // "PNG files (*.png)|*.png|All files (*.*)|*.*".
  if (point <= 0) return u"All files (*.*)|*.*";
  CString upper = name.Mid(point + 1);
  CString lower = upper;
  upper.MakeUpper();
  lower.MakeLower();
  return upper + u" files (*." + lower + u")|*." + lower + u"|All files (*.*)|*.*";
}

bool CheckDependencyName(const CString& name) {
  if (IsPlainFileName(name)) return true;
  AfxMessageBox(u"Please enter a valid name: a dependency name cannot be empty or hold \"/\", \"\\\" or \"..\".",
                MB_ICONERROR);
  return false;
}

CString WritePreviewPage(const CString& folder, const CString& name, bool valid) {
  if (folder.IsEmpty()) return {};
  const int point = name.ReverseFind(u'.');
  CString extension = point > 0 ? name.Mid(point + 1) : CString();
  extension.MakeLower();
  // The order matters: the name is first made into a URL, and that URL is then escaped for the
  // quoted attribute.
  const CString source = pelmaris::core::HtmlEscape(pelmaris::core::PercentEncode(name));
  CString body;
  if (!valid) {
    body = u"<font color=white>click the Browse button to select a valid file</font>";
  } else if (extension == u"gif" || extension == u"jpeg" || extension == u"jpg" || extension == u"png" ||
             extension == u"ico" || extension == u"bmp") {
    body = u"<img border=0 src=\"" + source + u"\">";
  } else if (extension == u"swf") {
    body = u"<object width=\"550\" height=\"400\"><param name=\"movie\" value=\"" + source + u"\"><embed src=\"" + source +
           u"\" width=\"550\" height=\"400\"></embed></object>";
  } else {
    body = u"<font color=white>no preview available</font>";
  }
  const CString page = u"<html><body style=\"margin: 0px; padding: 0px;\" bgcolor=black>"
                       u"<table height=100% width=100% border=0><tr><td align=middle valign=middle>" +
                       body + u"</td></tr></table></body></html>";
  // The fixed name means each preview replaces the last one in this folder. The page refers to its
  // source by bare name, so the browser looks for it beside the page.
  const CString path = folder + u"/temp.htm";
  std::ofstream out(path.ToUtf8(), std::ios::binary | std::ios::trunc);
  const std::string bytes = page.ToUtf8();
  // A stream that could not be opened fails this write as well, so both cases return an empty
  // path.
  if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {};
  return path;
}
