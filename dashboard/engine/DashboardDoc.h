#pragma once
// The dashboard document: the dashboard, its reports, variables and embedded files, a private
// folder everything is rendered into, and the ".dashboard" file.
#include <memory>

#include "dashboard/engine/Dashboard.h"
#include "dashboard/engine/DashboardServices.h"
#include "dashboard/engine/FileDependency.h"
#include "dashboard/engine/MyReport.h"
#include "dashboard/engine/Variable.h"
#include "dashboard/engine/VariableMap.h"
#include "platform/core/document.h"
#include "platform/graphics/text_measurer.h"

class CDashboardDoc : public CDocument {
 public:
  static constexpr std::uint32_t kMagic = 0x0CB3871F;
  static constexpr std::int32_t kVersion = 1;

  // Makes the private folder <local data>/Pelmaris/Temp/<guid> (0700).
  CDashboardDoc();
  // Removes that folder: a scheduled run every hour must not leave one folder per run.
  ~CDashboardDoc() override;

  void Serialize(CArchive& ar) override;
  void DeleteContents() override;
  bool OnNewDocument() override;
  bool OnOpenDocument(const CString& path) override;

  // The title without a final ".dashboard" (any case).
  CString GetProjectName() const;
  void BuildVariableMap(VariableMap& variables);
  // The error of the first variable whose last evaluation failed; empty when none did.
  CString GetVariableFailure() const;
  // A failed variable fails the publishing as a failed report does: its pages would carry an
  // empty value in its place, its publishing texts a wrong name. Says so (a message box, the
  // log in an unattended run) and answers false when a variable of the last render or of the
  // last evaluation failed.
  bool VariablesWorkedOutOrReport() const;
  // Renders every report, logs failures ("Report "<name>": <error>" + CR LF), writes
  // "result.htm", extracts the embedded files and updates the views. A page or an embedded file
  // that cannot be written throws CFileException.
  void RenderAll(VariableMap& variables, const CString& log_path);
  void GenerateDashboardPage(VariableMap& variables);
  void OnRefreshAll();

  // Layout metrics of the charts (tests use fixed ones).
  void SetTextMeasurer(const pelmaris::graphics::TextMeasurer* measurer) { m_pMeasurer = measurer; }
  // The program's services; they must outlive the document. None until the start-up gives them.
  void SetServices(const CDashboardServices& services) { m_pServices = &services; }
  const CDashboardServices& GetServices() const { return *m_pServices; }

  CString m_strTempFolder;
  // Where the embedded files are written for publishing and mail: a folder of their own, so
  // that no rendered file and no embedded file ever takes the other's place.
  CString GetEmbeddedFilesFolder() const { return m_strTempFolder + u"/" + kEmbeddedFolderName; }
  static constexpr const char16_t* kEmbeddedFolderName = u"files";
  // Where the embedded files dialog shows one of them, apart from both.
  CString GetFilePreviewFolder() const { return m_strTempFolder + u"/" + kFilePreviewFolderName; }
  static constexpr const char16_t* kFilePreviewFolderName = u"preview";
  // Where a report's page and picture are rendered: the rendered files' folder, unless the
  // dashboard's page or a report before it has their names there; then a folder of its own, so
  // that no report's files take another's place.
  CString GetReportFolder(const CMyReport& report, const VariableMap& variables) const;
  static constexpr const char16_t* kReportsFolderName = u"reports";
  // The variable failure of the last render: its pages hold an empty value in that place.
  CString m_strRenderedVariableFailure;
  CStringArray m_arrPortletPositions;
  CMapStringToString m_mapCubeProjects;
  CMyReport* m_pReportToSelect = nullptr;
  CPropertyArray* m_pShownItem = nullptr;
  COwningArray<CVariable> m_arrVariables;
  COwningArray<CMyReport> m_arrReports;
  COwningArray<CFileDependency> m_arrFileDependencies;
  CDashboard m_dashboard;

 private:
  void ExtractDependencies(const CString& log_path);
  bool IsRenderedName(const CString& name) const;
  const pelmaris::graphics::TextMeasurer* m_pMeasurer = &pelmaris::graphics::DefaultTextMeasurer();
  const CDashboardServices* m_pServices = &CDashboardServices::None();
};

// The task-mode load: no refresh, no render, no message of its own; false when the file cannot
// be opened or read (the document is then emptied).
bool OpenDocumentForTask(CDashboardDoc& document, const CString& path);

// Appends the portlets of the reports placed at cell_name, side by side or stacked.
void BuildPortletCell(const CDashboardDoc& document, const CString& cell_name, bool side_by_side,
                      const CString& padding, CString& output);
