#include "designer/model/TarnwickDoc.h"

#include "designer/model/DesignerServices.h"
#include "designer/model/IdentifierQuoting.h"
#include "designer/model/OwningSort.h"
#include "designer/model/ViewHints.h"
#include "platform/core/exceptions.h"
#include "platform/core/folders.h"
#include "platform/core/ui_services.h"

namespace {

constexpr int kWorkFolderNameLength = 8;
constexpr int kCubeFolderNameLength = 10;
// Random names that keep hitting existing folders mean something else is wrong.
constexpr int kWorkFolderTries = 100;

[[noreturn]] void ReportFolderFailure(const CString& path) {
  AfxMessageBox(u"Could not create the following temporary directory :\n" + path, MB_OK);
  AfxThrowUserException();
}

bool Contains(const CString& text, const CString& part) { return text.Find(part) >= 0; }

constexpr int kPrivateFileMode = 0600;

// "PWD=..." or "Password=..." among the string's "key=value" parts.
bool NamesPassword(const CString& connection_string) {
  int position = 0;
  for (CString part = connection_string.Tokenize(u";", position); position >= 0;
       part = connection_string.Tokenize(u";", position)) {
    const int equals = part.Find(u'=');
    if (equals < 0) continue;
    CString key = part.Left(equals);
    key.Trim();
    if (key.CompareNoCase(u"PWD") == 0 || key.CompareNoCase(u"Password") == 0) return true;
  }
  return false;
}

}  // namespace

CTarnwickDoc::CTarnwickDoc() = default;

const CDesignerServices& CTarnwickDoc::Services() const {
  static const CDesignerServices none;
  return m_pServices ? *m_pServices : none;
}

CTarnwickDoc::~CTarnwickDoc() {
  // Work folders of this document go with it, as when a new project replaces it.
  for (const CString& folder : m_arrTempFolders) pelmaris::core::DeleteDirectoryRecursive(folder);
}

void CTarnwickDoc::DeleteContents() {
  m_bChanged = true;
  m_bShowPreview = true;
  m_strTempCubePath.Empty();
  m_nCurrentQuery = -1;
  m_arrQueries.RemoveAll();
  m_arrDimensions.RemoveAll();
  m_arrMeasures.RemoveAll();
  // Failures are harmless: a folder that is gone or busy only stays behind in Temp.
  for (const CString& folder : m_arrTempFolders) pelmaris::core::DeleteDirectoryRecursive(folder);
  m_arrTempFolders.RemoveAll();
}

bool CTarnwickDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  AddDefaultQuery();
  return true;
}

void CTarnwickDoc::SetPathName(const CString& path, bool add_to_recent) {
  CDocument::SetPathName(path, add_to_recent);
  UpdateAllViews(nullptr, HINT_PATH_CHANGED);
}

bool CTarnwickDoc::HoldsPassword() const {
  for (const auto& query : m_arrQueries) {
    for (const auto& table : query->m_arrTables) {
      if (NamesPassword(table->m_strConnectionString)) return true;
    }
  }
  return false;
}

int CTarnwickDoc::GetSaveFileMode() const { return HoldsPassword() ? kPrivateFileMode : -1; }

void CTarnwickDoc::AddDefaultQuery() {
  auto query = std::make_unique<CQuery>(this, true);
  query->m_strName = u"Query1";
  m_arrQueries.Add(std::move(query));
  m_nCurrentQuery = 0;
}

CQuery* CTarnwickDoc::GetCurrentQuery() const {
  if (m_nCurrentQuery < 0 || m_nCurrentQuery >= m_arrQueries.GetSize()) return nullptr;
  return m_arrQueries[m_nCurrentQuery];
}

void CTarnwickDoc::ClampCurrentQuery() {
  if (m_nCurrentQuery > m_arrQueries.GetSize() - 1) m_nCurrentQuery = m_arrQueries.GetSize() - 1;
  if (m_fnUpdateCurrentQueryButton) m_fnUpdateCurrentQueryButton();
}

CRelation* CTarnwickDoc::FindOrAddRelation(CField* first, CField* second) {
  if (first->m_pTable == second->m_pTable) return nullptr;
  CQuery* query = GetCurrentQuery();
  if (!query) return nullptr;
  for (const auto& relation : query->m_arrRelations) {
    if (relation->Joins(first, second)) return relation.get();
  }
  CRelation* relation = query->m_arrRelations[query->AddRelation(std::make_unique<CRelation>(first, second))];
  SetModifiedFlag(true);
  return relation;
}

void CTarnwickDoc::SetChanged(int changed) {
  m_bChanged = (changed & 0xFF) != 0;
  if (m_bChanged) SetModifiedFlag(true);
}

void CTarnwickDoc::DeleteTable(CTable* table) {
  CQuery* query = GetCurrentQuery();
  if (!query) return;
  const int table_idx = query->m_arrTables.IndexOf(table);
  if (table_idx < 0) return;
  for (int relation_idx = query->m_arrRelations.GetSize() - 1; relation_idx >= 0; --relation_idx) {
    CRelation* relation = query->m_arrRelations[relation_idx];
    relation->m_criterias.RemoveCriteriaOnTable(table);
    if (relation->m_pFirstField->m_pTable != table && relation->m_pSecondField->m_pTable != table) continue;
    if (query->m_pSelectedRelation == relation) query->m_pSelectedRelation = nullptr;
    query->m_arrRelations.RemoveAt(relation_idx);
  }
  query->m_criterias.RemoveCriteriaOnTable(table);
  if (query->m_pSelectedTable == table) query->m_pSelectedTable = nullptr;
  query->m_arrTables.RemoveAt(table_idx);
  SetModifiedFlag(true);
}

void CTarnwickDoc::SortDimensions() {
  SortOwningArray(m_arrDimensions,
                  [](const CDimension& a, const CDimension& b) { return a.m_strName.CompareNoCase(b.m_strName) < 0; });
}

void CTarnwickDoc::SortMeasures() {
  // Equal names order stored measures by aggregate; a calculated member sorts as an empty
  // aggregate, which keeps the order a strict one.
  auto aggregate_of = [](const CMeasure& measure) {
    return measure.m_nKind == kMeasureStored ? measure.m_strAggregate : CString();
  };
  SortOwningArray(m_arrMeasures, [&aggregate_of](const CMeasure& a, const CMeasure& b) {
    const int by_name = a.m_strName.CompareNoCase(b.m_strName);
    if (by_name != 0) return by_name < 0;
    return aggregate_of(a).CompareNoCase(aggregate_of(b)) < 0;
  });
}

CMeasure* CTarnwickDoc::FindMeasure(const CString& caption) const {
  for (const auto& measure : m_arrMeasures) {
    if (measure->GetCaption() == caption) return measure.get();
  }
  return nullptr;
}

bool CTarnwickDoc::IsReferencedInDimension(const CQuery* query, const CString& text,
                                           const CDimension* dimension) const {
  for (const auto& level : dimension->m_arrLevels) {
    if (Contains(level->GetExpression(query), text)) return true;
    for (const auto& property : level->m_arrProperties) {
      if (Contains(property->GetExpression(query->GetIdentifier()), text)) return true;
    }
  }
  return false;
}

bool CTarnwickDoc::IsReferencedInQuery(const CQuery* query, const CString& text, const CDimension* dimension) const {
  if (dimension) return IsReferencedInDimension(query, text, dimension);
  for (const auto& each : m_arrDimensions) {
    if (IsReferencedInDimension(query, text, each.get())) return true;
  }
  for (const auto& measure : m_arrMeasures) {
    if (measure->m_nKind == kMeasureStored && Contains(measure->GetExpression(query), text)) return true;
  }
  return false;
}

bool CTarnwickDoc::IsUsedInCriteria(const CQuery* query, const CString& text) const {
  for (const auto& criterion : query->m_criterias) {
    if (Contains(criterion->GetSqlCondition(), text)) return true;
  }
  return false;
}

CString CTarnwickDoc::GetTempFolder() {
  const CString path = pelmaris::core::GetProductFolder() + u"/Temp";
  const int result = pelmaris::core::CreateDirectoryRecursive(path);
  if (!pelmaris::core::IsCreatedFolderResult(result)) ReportFolderFailure(path);
  return path;
}

CString CTarnwickDoc::CreateWorkFolder() {
  const CString temp_folder = GetTempFolder();
  CString path;
  for (int attempt = 0; attempt < kWorkFolderTries; ++attempt) {
    path = temp_folder + u"/" + pelmaris::core::RandomCapitals(kWorkFolderNameLength);
    const int result = pelmaris::core::CreateDirectoryRecursive(path);
    // Only a folder made now is ours to delete later; an existing name is drawn again.
    if (result == pelmaris::core::ERROR_SUCCESS) {
      m_arrTempFolders.Add(path);
      return path;
    }
    if (result != pelmaris::core::ERROR_ALREADY_EXISTS && result != pelmaris::core::ERROR_FILE_EXISTS) break;
  }
  ReportFolderFailure(path);
}

CString CTarnwickDoc::GetCubePath() {
  const CString& path = GetPathName();
  if (!path.IsEmpty()) {
    const int last_point = path.ReverseFind(u'.');
    // A point in a folder name is not an extension.
    if (last_point > path.ReverseFind(u'/')) return path.Left(last_point) + u".cub";
    return path + u".cub";
  }
  if (m_strTempCubePath.IsEmpty()) {
    const CString folder = pelmaris::core::GetProductFolder() + u"/TemporaryCubes/" +
                           pelmaris::core::RandomCapitals(kCubeFolderNameLength);
    pelmaris::core::CreateDirectoryRecursive(folder);  // a failure shows when the cube is written
    CString title = GetTitle();
    if (title.Right(4).CompareNoCase(u".cub") != 0) title += u".cub";
    m_strTempCubePath = folder + u"/" + title;
  }
  return m_strTempCubePath;
}

CString CTarnwickDoc::GetCubeName() {
  CString name = GetPathName().IsEmpty() ? GetTitle() : GetCubePath();
  name = name.Mid(name.ReverseFind(u'/') + 1);
  const int last_point = name.ReverseFind(u'.');
  return last_point >= 0 ? name.Left(last_point) : name;
}

CString CTarnwickDoc::FormatSystemMessage(int64_t code) { return pelmaris::core::FormatSystemMessage(code); }

CString CTarnwickDoc::QuoteTableName(int style, const CString& schema, const CString& table) {
  if (style < kQuoteDouble || style > kQuoteNone) return {};
  if (schema.IsEmpty()) return QuoteIdentifier(style, table);
  return QuoteIdentifier(style, schema) + u"." + QuoteIdentifier(style, table);
}
