#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "designer/model/Dimension.h"
#include "designer/model/Measure.h"
#include "designer/model/Query.h"
#include "platform/core/collections.h"
#include "platform/core/document.h"

class CArchive;

// Project file header values.
inline constexpr int32_t kProjectMagic = 0x0012FD69;
inline constexpr int32_t kEmptyProjectMagic = 0x21552221;
inline constexpr int32_t kProjectVersion = 19;
inline constexpr int32_t kOldestProjectVersion = 10;

// The designer's document: the cube project (queries, dimensions, measures), its file and
// the services the model and the build share. Command handlers of the shell join it later.
class CTarnwickDoc : public CDocument {
 public:
  CTarnwickDoc();
  ~CTarnwickDoc() override;

  void DeleteContents() override;
  bool OnNewDocument() override;

  CQuery* GetCurrentQuery() const;
  void ClampCurrentQuery();
  CRelation* FindOrAddRelation(CField* first, CField* second);
  // Stores the flag (low byte tested); a set flag also marks the document modified.
  void SetChanged(int changed);
  void DeleteTable(CTable* table);
  // Appends the default query "Query1" and makes it current.
  void AddDefaultQuery();

  void SortDimensions();
  void SortMeasures();
  CMeasure* FindMeasure(const CString& caption) const;
  bool IsReferencedInDimension(const CQuery* query, const CString& text, const CDimension* dimension) const;
  bool IsReferencedInQuery(const CQuery* query, const CString& text, const CDimension* dimension) const;
  bool IsUsedInCriteria(const CQuery* query, const CString& text) const;

  // The path, then the views learn the new cube name (hint 5).
  void SetPathName(const CString& path, bool add_to_recent = true) override;

  // Shell commands and finders; the designer shell defines them and registers the commands.
  void RegisterShellCommands();
  void OnRemoveQuery();
  void OnUpdateRemoveQuery(CCmdUI* cmd_ui);
  void OnNewCalculatedMember();
  void OnNewRelationship();
  void OnFilterCriteriaManager();
  void OnUpdateFilterCriteriaManager(CCmdUI* cmd_ui);
  void OnUpdateNeedsQuery(CCmdUI* cmd_ui);
  void OnOpenContainingFolder();
  void OnUpdateOpenContainingFolder(CCmdUI* cmd_ui);
  CWndRef GetProjectViewWnd() const;
  CWndRef GetTableViewWnd() const;
  CWndRef GetContentsViewWnd() const;
  // 1 a dimension, 2 a level of one, 3 a measure, 4 anything else.
  int ClassifyItem(const void* item) const;
  CTable* FindTableByName(const CString& name) const;
  CDimension* FindDimension(const CString& name) const;
  // "[dimension].[level]"; null when either is missing or the text has another form.
  CLevel* FindLevelByUniqueName(const CString& unique_name) const;
  // True when a table's connection string holds a password (the file is then private).
  bool HoldsPassword() const;

  // Project file. Serialize throws after telling the user; LoadProjectFile reports by result.
  void Serialize(CArchive& ar) override;
  bool LoadProjectFile(const CString& path);

  // Folders of the product; these throw CUserException after telling the user.
  CString GetTempFolder();
  CString CreateWorkFolder();
  CString GetCubePath();
  CString GetCubeName();
  static CString FormatSystemMessage(int64_t code);

  static CString QuoteTableName(int style, const CString& schema, const CString& table);
  CString ExpandScriptFieldReferences(int query_index, const CQuery* query, const CString& expression,
                                      const CString& recordset) const;
  void AppendWriteFieldCode(int query_index, const CQuery* query, const CString& expression,
                            const CString& recordset, CStringArray& lines, const CString& stream,
                            bool write) const;

  int32_t m_nFileVersion = kProjectVersion;
  bool m_bChanged = true;
  CStringArray m_arrTempFolders;
  CString m_strBuildLogPath;
  CString m_strTempCubePath;
  bool m_bShowPreview = true;
  COwningArray<CQuery> m_arrQueries;
  int32_t m_nCurrentQuery = -1;
  COwningArray<CDimension> m_arrDimensions;
  COwningArray<CMeasure> m_arrMeasures;
  CString m_strErrorText;
  bool m_bBatch = false;  // unattended build: no window, messages go to the log
  // Set by the main frame: refreshes its "Current Query" button after ClampCurrentQuery.
  std::function<void()> m_fnUpdateCurrentQueryButton;

 protected:
  int GetSaveFileMode() const override;

 private:
  void ReadProject(CArchive& ar);
};
