/*
 * Loads, stores and renders a dashboard project. Opening, creating or refreshing one first works
 * out the variables into a map; the reports are then rendered into the document's own temporary
 * folder, and the page is put together there from the template, with the reports' HTML in its
 * group cells. Embedded files are extracted last, because their names must not clash with rendered
 * ones. Errors of variables stay with the document after a render, so that publishing can be
 * refused later.
 */
#include "dashboard/engine/DashboardDoc.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "dashboard/engine/HtmlTemplate.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/AppendToLog.h"
#include "dashboard/engine/ReportRenderer.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/TaskRequest.h"
#include "platform/core/file.h"
#include "platform/core/folders.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"

namespace {

void ReadCount(CArchive& ar, std::int32_t& count) {
  ar >> count;
  // A negative count would make the caller's loop read nothing, and the next list would then be
  // read from the wrong place in the stream.
  if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex);
}

// Reads in the order in which StoreDocument writes. The lists are added to, not replaced, so
// DeleteContents must have run on the document before. Any failure leaves by an exception, with
// the document partly filled; OpenDocumentForTask shows the clean-up this needs.
void LoadDocument(CArchive& ar, CDashboardDoc& doc) {
  std::uint32_t magic = 0;
  std::int32_t version = 0;
  ar >> magic;
  if (magic != CDashboardDoc::kMagic) {
    AfxMessageBox(u"This file is not a valid project.", MB_OK);
    // A user exception is the library's way to stop after the user has already been told, so the
    // message comes first.
    AfxThrowUserException();
  }
  ar >> version;
  // Only newer files are refused; an older version is read by the same code as the current one.
  if (version > CDashboardDoc::kVersion) {
    AfxMessageBox(u"Please use the newest version of this program to open this file.", MB_OK);
    AfxThrowUserException();
  }
  doc.m_dashboard.SerializeProperties(ar, false);
  // Checked before the reports are read, since building the page loops once for each row or column
  // of a group.
  if (!doc.m_dashboard.GroupCountsFitThePage()) {
    AfxThrowArchiveException(CArchiveException::badSchema, ar.GetFile() ? ar.GetFile()->GetFilePath() : CString());
  }
  std::int32_t count = 0;
  ReadCount(ar, count);
  for (std::int32_t report_idx = 0; report_idx < count; ++report_idx) {
    auto report = std::make_unique<CMyReport>();
    report->SerializeProperties(ar, false);
    doc.m_arrReports.Add(std::move(report));
  }
  ReadCount(ar, count);
  for (std::int32_t dependency_idx = 0; dependency_idx < count; ++dependency_idx) {
    auto dependency = std::make_unique<CFileDependency>();
    dependency->Serialize(ar);
    doc.m_arrFileDependencies.Add(std::move(dependency));
  }
  ReadCount(ar, count);
  for (std::int32_t variable_idx = 0; variable_idx < count; ++variable_idx) {
    auto variable = std::make_unique<CVariable>();
    // The variable is read in full even when its kind is then refused; otherwise the next one
    // would start in the middle of this one.
    variable->Serialize(ar);
    if (variable->m_nKind >= kVariableScript && variable->m_nKind <= kVariableRegistry) {
      doc.m_arrVariables.Add(std::move(variable));
    }
  }
}

void StoreDocument(CArchive& ar, CDashboardDoc& doc) {
  ar << CDashboardDoc::kMagic << CDashboardDoc::kVersion;
  doc.m_dashboard.SerializeProperties(ar, false);
  // The size is cast to 32 bits because the loader reads the count as a 32-bit integer, whatever
  // type GetSize returns.
  ar << static_cast<std::int32_t>(doc.m_arrReports.GetSize());
  for (const auto& report : doc.m_arrReports) report->SerializeProperties(ar, false);
  ar << static_cast<std::int32_t>(doc.m_arrFileDependencies.GetSize());
  for (const auto& dependency : doc.m_arrFileDependencies) dependency->Serialize(ar);
  std::int32_t stored = 0;
  for (const auto& variable : doc.m_arrVariables) stored += variable->m_nKind <= kVariableRegistry ? 1 : 0;
  ar << stored;
  for (const auto& variable : doc.m_arrVariables) {
    if (variable->m_nKind >= kVariableScript && variable->m_nKind <= kVariableRegistry) variable->Serialize(ar);
  }
}

// Horizontal gives one table row for each number, with a cell's reports side by side; Vertical
// gives a single table row with one cell for each column, its reports stacked. Any other
// orientation leaves an empty table. The padding goes to the inner tables that BuildPortletCell
// opens, while the outer one keeps 0.
CString GroupHtml(const CDashboardDoc& doc, const CString& group) {
  const CDashboard& dashboard = doc.m_dashboard;
  CString html = u"<table border=0 cellspacing=0 cellpadding=0>";
  CString padding;
  padding.Format(u"%d", dashboard.GetIntByName(group + u":Padding"));
  const CString orientation = dashboard.GetValueByName(group + u":Orientation");
  if (orientation.CompareNoCase(u"Horizontal") == 0) {
    const int rows = dashboard.GetIntByName(group + kGroupRowsKey);
    for (int row = 1; row <= rows; ++row) {
      CString cell;
      cell.Format(u"%s_row%d", group, row);
      html += u"<tr><td valign =top align=left>";
      BuildPortletCell(doc, cell, true, padding, html);
      html += u"</td></tr>";
    }
  } else if (orientation.CompareNoCase(u"Vertical") == 0) {
    const int columns = dashboard.GetIntByName(group + kGroupColumnsKey);
    html += u"<tr>";
    for (int column = 1; column <= columns; ++column) {
      CString cell;
      cell.Format(u"%s_column%d", group, column);
      html += u"<td valign =top align=left>";
      BuildPortletCell(doc, cell, false, padding, html);
      html += u"</td>";
    }
    html += u"</tr>";
  }
  return html + u"</table>";
}

}  // namespace

CDashboardDoc::CDashboardDoc() {
  const CString temp = pelmaris::core::GetProductFolder() + u"/Temp";
  // The new GUID gives each document its own folder, so two open projects do not overwrite each
  // other's result.htm.
  m_strTempFolder = temp + u"/" + CreateGuidString();
  pelmaris::core::CreateDirectoryRecursive(m_strTempFolder);
}

// A task request handed to the task program may not have been read yet: it stays (the task
// program removes it once read), and so does the folder that holds it.
CDashboardDoc::~CDashboardDoc() {
  std::error_code error;
  const std::filesystem::path folder(m_strTempFolder.ToUtf8());
  bool request_pending = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == kTaskRequestExtension) {
      request_pending = true;
      continue;
    }
    std::filesystem::remove_all(entry.path(), error);
  }
  // This call removes a folder only when it is empty, so the folder also stays when one of its
  // entries could not be deleted.
  if (!request_pending) std::filesystem::remove(folder, error);
}

void CDashboardDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreDocument(ar, *this);
  } else {
    LoadDocument(ar, *this);
  }
}

void CDashboardDoc::DeleteContents() {
  // Both pointers are reset before the lists are emptied, so that neither is left pointing at a
  // deleted item.
  m_pReportToSelect = nullptr;
  m_pShownItem = nullptr;
  m_strRenderedVariableFailure.Empty();
  m_arrReports.RemoveAll();
  m_arrVariables.RemoveAll();
  m_arrFileDependencies.RemoveAll();
  // The project name is a variable like the others in the map, but its value comes from the title,
  // so it is made anew here rather than expected from the project's contents.
  auto project_name = std::make_unique<CVariable>();
  project_name->m_strName = u"projectname";
  project_name->m_nKind = kVariableProjectName;
  m_arrVariables.Add(std::move(project_name));
  m_dashboard.SetDefaults();
}

bool CDashboardDoc::OnNewDocument() {
  // The base class empties the document through DeleteContents, so the default template is in
  // place when the page is generated below. There are no reports yet, so the page is all there is
  // to render.
  if (!CDocument::OnNewDocument()) return false;
  VariableMap variables;
  BuildVariableMap(variables);
  GenerateDashboardPage(variables);
  return true;
}

bool CDashboardDoc::OnOpenDocument(const CString& path) {
  if (!CDocument::OnOpenDocument(path)) return false;
  // The project name is the title; the caller sets the path only after this open returns.
  SetPathName(path, false);
  VariableMap variables;
  BuildVariableMap(variables);
  // The refresh has to come before the render: it creates the group, colour and text properties
  // from the loaded template, and the page reads its values from them.
  m_dashboard.RefreshProperties();
  for (const auto& report : m_arrReports) report->RefreshProperties();
  RenderAll(variables, CString());
  return true;
}

// Cuts only the project extension, in any case: "Sales.dashboard" gives "Sales" and
// "Q1.v2.dashboard" gives "Q1.v2", while "Sales.2010" stays whole.
CString CDashboardDoc::GetProjectName() const {
  const CString title = GetTitle();
  const int dot = title.ReverseFind(u'.');
  if (dot >= 0 && title.Mid(dot).CompareNoCase(u".dashboard") == 0) return title.Left(dot);
  return title;
}

// Besides filling the map, this evaluates the variables again, which GetVariableFailure relies on.
// A failed variable does not stop it and still enters the map with the value it holds. When two
// share a name, the later one wins.
void CDashboardDoc::BuildVariableMap(VariableMap& variables) {
  variables.RemoveAll();
  for (const auto& variable : m_arrVariables) {
    if (variable->m_nKind == kVariableProjectName) {
      variable->m_strValue = GetProjectName();
    } else {
      variable->Evaluate();
    }
    variables.SetAt(variable->m_strName, variable->m_strValue);
  }
}

CString CDashboardDoc::GetVariableFailure() const {
  for (const auto& variable : m_arrVariables) {
    if (!variable->m_strError.IsEmpty()) return variable->m_strError;
  }
  return {};
}

bool CDashboardDoc::VariablesWorkedOutOrReport() const {
  // The failure kept from the last render goes first: even if the variables work by now, the
  // rendered files were still made with the failed value.
  CString failure = m_strRenderedVariableFailure;
  if (failure.IsEmpty()) failure = GetVariableFailure();
  if (failure.IsEmpty()) return true;
  AfxMessageBox(u"The dashboard was not published: " + failure, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Every caller has just built the map from the document's variables.
void CDashboardDoc::RenderAll(VariableMap& variables, const CString& log_path) {
  // Set on each render, so a render without failures clears an earlier one.
  m_strRenderedVariableFailure = GetVariableFailure();
  for (const auto& report : m_arrReports) {
    // A report that fails is logged and the loop goes on, so one bad report does not keep the
    // others off the page.
    if (RenderReport(report.get(), GetReportFolder(*report, variables), &variables, *m_pMeasurer)) continue;
    // The error may quote names from the file (a picture's name, a member in a query).
    AppendToLog(log_path, u"Report \"" + pelmaris::core::LogValue(report->GetValue(IDS_NAME)) + u"\": " +
                              pelmaris::core::LogValue(report->m_strError) + u"\r\n");
  }
  // The page comes after the reports because it takes in their HTML, and the extraction after both
  // because it compares names with the reports' page and image files.
  GenerateDashboardPage(variables);
  ExtractDependencies(log_path);
  UpdateAllViews(nullptr);
}

void CDashboardDoc::ExtractDependencies(const CString& log_path) {
  pelmaris::core::CreateDirectoryRecursive(GetEmbeddedFilesFolder());
  for (const auto& dependency : m_arrFileDependencies) {
    if (dependency->m_nSize <= 0 || dependency->m_data.empty()) continue;
    // The name is joined to a folder path, so one with a path part could end up elsewhere. It is
    // logged and skipped, and the remaining files are still extracted.
    if (!IsPlainFileName(dependency->m_strName)) {
      AppendToLog(log_path, u"File dependency \"" + pelmaris::core::LogValue(dependency->m_strName) + u"\": the file name is not a plain file name\r\n");
      continue;
    }
    // A failed write throws: the page would lack the file.
    dependency->Extract(GetEmbeddedFilesFolder());
    // The preview shows the page from the rendered files' folder: there an embedded file goes
    // only by a name that no rendered file has, as on the published site.
    if (!IsRenderedName(dependency->m_strName)) dependency->Extract(m_strTempFolder);
  }
}

// Gives the report the shared folder unless its image name is already in use there; then it gets a
// subfolder numbered by its place in the list. With the image names "sales", "sales" and "result",
// the first goes to the shared folder and the others to subfolders 2 and 3.
CString CDashboardDoc::GetReportFolder(const CMyReport& report, const VariableMap& variables) const {
  const auto image = [&](const CMyReport& one) { return WithVariables(one.GetValue(IDS_IMAGE_FILENAME), variables); };
  const CString name = image(report);
  // The name "result" counts as taken from the start, because the dashboard's own page is
  // result.htm.
  bool taken = name == u"result";
  int number = 1;
  for (const auto& other : m_arrReports) {
    if (other.get() == &report) break;
    taken = taken || image(*other) == name;
    ++number;
  }
  if (!taken) return m_strTempFolder;
  CString folder;
  folder.Format(u"%s/%s/%d", m_strTempFolder.GetString(), kReportsFolderName, number);
  pelmaris::core::CreateDirectoryRecursive(folder);
  return folder;
}

bool CDashboardDoc::IsRenderedName(const CString& name) const {
  // Names with the task request extension are reserved because the destructor would take such a
  // file for a pending request and leave the folder behind.
  if (name == u"result.htm" || name == kEmbeddedFolderName || name == kFilePreviewFolderName || name == kReportsFolderName || name.Right(static_cast<int>(std::strlen(kTaskRequestExtension))) == kTaskRequestExtension) return true;
  return std::any_of(m_arrReports.begin(), m_arrReports.end(), [&](const auto& report) {
    // Without a slash ReverseFind gives -1, so Mid starts at 0 and takes the whole path. A report
    // without a page gives an empty name, which the next line does not count.
    const CString page = report->m_strPagePath.Mid(report->m_strPagePath.ReverseFind(u'/') + 1);
    return name == report->m_strImageFileName || (!page.IsEmpty() && name == page);
  });
}

void CDashboardDoc::GenerateDashboardPage(VariableMap& variables) {
  m_dashboard.m_strPagePath = m_strTempFolder + u"/result.htm";
  CString text = m_dashboard.GetValue(IDS_TEMPLATE);
  // Variables are replaced before the template is parsed, so a tag that comes from a variable's
  // value is found as well.
  ReplaceVariableTagsInPage(text, variables);
  const CHtmlTemplate page(text);
  for (const auto& tag : page.m_arrTags) {
    switch (tag->m_nKind) {
      case kTagColor:
        // The tag's start is passed without a closing bracket, since a bar and a default may
        // follow the name, as in "font color|#FFFFFF". A group tag has no default, so below it is
        // matched whole.
        ReplaceTemplateTag(text, kColorTagStart + tag->m_strName, m_dashboard.GetHtmlColor(u"General:" + tag->m_strName));
        break;
      case kTagText:
        ReplaceTemplateTag(text, kTextTagStart + tag->m_strName, m_dashboard.GetValueByName(u"General:" + tag->m_strName));
        break;
      default:
        text.Replace(kGroupTagStart + tag->m_strName + u"]", GroupHtml(*this, tag->m_strName));
        break;
    }
  }
  WriteHtmlPage(m_dashboard.m_strPagePath, text);
}

void CDashboardDoc::OnRefreshAll() {
  VariableMap variables;
  // RenderAll needs a map built just before, and this also evaluates the variables anew.
  BuildVariableMap(variables);
  RenderAll(variables, CString());
}

// Goes through all the reports in list order and takes those whose position is this cell, in any
// case. The table is opened at the first match, so an empty cell adds nothing. Two reports side by
// side share one table row; otherwise each gets its own.
void BuildPortletCell(const CDashboardDoc& document, const CString& cell_name, bool side_by_side,
                      const CString& padding, CString& output) {
  bool any = false;
  for (const auto& report : document.m_arrReports) {
    if (report->GetValue(IDS_POSITION).CompareNoCase(cell_name) != 0) continue;
    if (!any) output += u"<table border=0 cellspacing=0 cellpadding=" + padding + u">" + (side_by_side ? u"<tr>" : u"");
    any = true;
    output += side_by_side ? u"<td valign=top align=left>" : u"<tr><td valign=top align=left>";
    output += report->m_strPortletHtml;
    output += side_by_side ? u"</td>" : u"</td></tr>";
  }
  // One side must be a CString here, since two plain character pointers cannot be added.
  if (any) output += CString(side_by_side ? u"</tr>" : u"") + u"</table>";
}

// Loads a project without rendering it: variables, property refresh and path are left to the
// caller. When the file cannot be opened the document is untouched; when reading fails it is
// emptied again.
bool OpenDocumentForTask(CDashboardDoc& document, const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
  document.DeleteContents();
  document.SetModifiedFlag(true);
  try {
    CArchive ar(&file, CArchive::load);
    CWaitCursor wait;
    // A file of zero length is accepted and leaves the document with its defaults.
    if (file.GetLength() != 0) document.Serialize(ar);
    // The archive is closed inside the try block and before the file, as it still works on that
    // file.
    ar.Close();
  } catch (const CException&) {
    file.Abort();
    document.DeleteContents();
    return false;
  }
  file.Close();
  document.SetModifiedFlag(false);
  return true;
}
