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
class CDesignerServices;
class COleDateTime;
namespace pelmaris::core {
class Process;
}
namespace pelmaris::data {
class Connection;
}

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

  // The path, then the views learn the new cube name (HINT_PATH_CHANGED).
  void SetPathName(const CString& path, bool add_to_recent = true) override;

  // Shell commands and finders; the designer shell defines them and registers the commands.
  void RegisterShellCommands();
  void OnRemoveQuery();
  void OnUpdateRemoveQuery(CCmdUI* cmd_ui);
  void OnNewCalculatedMember();
  void OnNewRelationship();
  void OnUpdateNewRelationship(CCmdUI* cmd_ui);
  void OnFilterCriteriaManager();
  void OnUpdateFilterCriteriaManager(CCmdUI* cmd_ui);
  void OnUpdateNeedsQuery(CCmdUI* cmd_ui);
  void OnOpenContainingFolder();
  // The query commands and the model commands reached when no view handled them.
  void RegisterQueryCommands();
  void OnAddQuery();
  void OnCopyQuery();
  void OnRenameQuery();
  void OnNewDimension();
  void OnNewLevel();
  void OnNewMeasure();
  void OnUpdateOpenContainingFolder(CCmdUI* cmd_ui);
  CWndRef GetProjectViewWnd() const;
  CWndRef GetTableViewWnd() const;
  CWndRef GetContentsViewWnd() const;
  // kItemDimension, kItemLevel (of one of them), kItemMeasure or kItemOther (ViewHints.h).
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

  // Linking tables and probing their sources; designer/sources defines these.
  // Update handlers of the link and table commands; the shell's command registration calls it.
  void RegisterSourceCommands();
  int LinkTables(CQuery* query, CString connection_string);
  bool CheckSameSource(const CString& connection_string);
  CString MakeUniqueTableName(const CString& source_name, bool prefix_with_schema);
  void OnUpdateLinkCommand(CCmdUI* cmd_ui);
  void OnUpdateAddMoreTables(CCmdUI* cmd_ui);
  void OnUpdateAddMoreFiles(CCmdUI* cmd_ui);
  void OnUpdateTableCommands(CCmdUI* cmd_ui);
  static CString BuildSelectAllSql(int quote_style, const CString& schema, const CString& table);
  static CString BuildSelectDateSql(int date_style, const COleDateTime& date, int quote_style, const CString& schema,
                                    const CString& table);
  bool ReadTableColumns(CTable* table, pelmaris::data::Connection& connection, CString& message);
  bool DetectDateLiteralStyle(CTable* table, CString& message);
  bool CompareTableColumns(CTable* table, pelmaris::data::Connection& connection, CStringArray& lines);
  void DetectRelations(CQuery* query, const CString& connection_string, pelmaris::data::Connection& connection);
  // A new display name; the current query's expressions follow. Marks the project modified.
  void RenameTable(CTable* table, const CString& new_name);
  void OnRefreshTableDefinitions();
  void RefreshTableDefinitions();
  // A table's new source table: the display name follows when it was made from the old one.
  void RepointTable(CTable* table, const CString& new_source);
  // "Warnings for table {name}" with the lines.
  static void ShowTableWarnings(const CTable& table, const CStringArray& lines);
  void OnRenameTables();
  enum class RenameStep { Next, Stop };
  RenameStep RenameDisplayName(CTable* table, const CString& find, const CString& replace, bool confirm);
  RenameStep ReplaceOriginalTable(CTable* table, const CString& find, const CString& replace, bool confirm,
                                  const CMapStringToString& tables, pelmaris::data::Connection& connection);
  // Access and Excel: the window asks for the files, these do the rest.
  static CString AccessConnectionString(const CString& path);
  static CString ExcelConnectionString(const CString& path);
  void OnLinkAccess();
  void OnLinkAccessFile(const CString& path);
  void LinkAccessTables(CQuery* query, CString connection_string);
  void OnLinkExcel();
  void OnLinkExcelFiles(const CStringArray& paths);
  void OnLinkOdbc();
  // Oracle: homes from the machine registry and ORACLE_HOME, services from tnsnames.ora.
  // SQL Server: FreeTDS stands in for both native clients.
  void OnLinkSqlServer();
  static bool IsProgIdRegistered(const CString& prog_id);
  static void RegisterSqlServerProgIds();
  void OnLinkOracle();
  void LinkOracleExpress(CQuery* query);
  static CString FindOracleHomes(CMapStringToString& homes);
  static CString FindTnsnamesFile(const CString& home_path);
  static CString OracleConnectionString(int provider, const CString& service, const CString& user,
                                        const CString& password);
  static CString OracleExpressConnectionString(const CString& server, const CString& port, const CString& database,
                                               const CString& user, const CString& password);
  void OnLinkOleDb();
  void OnDatabaseProperties();
  void OnAddMoreTables();
  // LinkTables; when the string does not open, the user may correct it once.
  void LinkWithCorrection(CQuery* query, const CString& connection_string);
  static int EnumerateTables(pelmaris::data::Connection& connection, const CTable* table, CMapStringToString& tables);
  // Text files (designer/textfiles): the link command and the file list of a text table.
  void RegisterTextFileCommands();
  void OnLinkTextFiles();
  void OnAddMoreFiles();
  std::unique_ptr<pelmaris::core::Process> FetchDistinctValues(CField* field, bool distinct, bool apply_criteria,
                                                               const CString& script_path, const CString& output_path,
                                                               const CString& error_path, uint32_t* process_id);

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

  // The program's services; they outlive the document. Until the program gives its own, none
  // is provided and every call says which one was missing.
  void UseServices(const CDesignerServices& services) { m_pServices = &services; }
  const CDesignerServices& Services() const;

 protected:
  int GetSaveFileMode() const override;

 private:
  void ReadProject(CArchive& ar);

  const CDesignerServices* m_pServices = nullptr;
};
