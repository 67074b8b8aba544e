// The project file: reading and writing the whole document.
#include "designer/model/ProjectFileError.h"
#include "designer/model/TarnwickDoc.h"
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

namespace {

constexpr const char16_t* kHiddenPreviewText = u"dontshowpreview";
constexpr const char16_t* kNotValidMessage = u"This file is not a valid Pelmaris Writer project.";

[[noreturn]] void Refuse(const CString& message) {
  AfxMessageBox(message, MB_OK | MB_ICONERROR);
  AfxThrowUserException();
}

// What a file holds, read completely before any of it reaches the document.
struct ProjectContents {
  COwningArray<CQuery> queries;
  COwningArray<CDimension> dimensions;
  COwningArray<CMeasure> measures;
  bool show_preview = true;
};

}  // namespace

void CTarnwickDoc::Serialize(CArchive& ar) {
  if (ar.IsLoading()) {
    try {
      ReadProject(ar);
    } catch (const CArchiveException&) {
      Refuse(kNotValidMessage);
    } catch (const CFileException& error) {
      Refuse(error.GetErrorMessage());
    }
    return;
  }
  // The order the project tree shows: a save after any edit writes the same bytes.
  SortDimensions();
  SortMeasures();
  ar << kProjectMagic << m_nFileVersion << static_cast<int32_t>(m_arrQueries.GetSize()) << m_nCurrentQuery;
  for (const auto& query : m_arrQueries) query->SerializeVersioned(ar, m_nFileVersion);
  ar << static_cast<int32_t>(m_arrDimensions.GetSize());
  for (const auto& dimension : m_arrDimensions) dimension->SerializeVersioned(ar, m_nFileVersion);
  ar << static_cast<int32_t>(m_arrMeasures.GetSize());
  for (const auto& measure : m_arrMeasures) measure->SerializeVersioned(ar, m_nFileVersion);
  ar << CString(m_bShowPreview ? u"" : kHiddenPreviewText);
}

void CTarnwickDoc::ReadProject(CArchive& ar) {
  int32_t magic = 0;
  ar >> magic;
  if (magic == kEmptyProjectMagic) {
    AddDefaultQuery();
    return;
  }
  if (magic != kProjectMagic) Refuse(kNotValidMessage);
  int32_t version = 0;
  ar >> version;
  if (version < kOldestProjectVersion) Refuse(u"Sorry, this Pelmaris project is no more supported in this version.");
  if (version > m_nFileVersion) {
    Refuse(u"This Pelmaris project is not supported. Please download and install the newest version of Pelmaris.");
  }

  ProjectContents contents;
  const int32_t query_count = ReadCount(ar);
  int32_t saved_current_query = 0;  // the project always opens on its first query
  ar >> saved_current_query;
  for (int32_t query_idx = 0; query_idx < query_count; ++query_idx) {
    auto query = std::make_unique<CQuery>(this, false);
    query->SerializeVersioned(ar, version);
    contents.queries.Add(std::move(query));
  }
  const int32_t dimension_count = ReadCount(ar);
  for (int32_t dimension_idx = 0; dimension_idx < dimension_count; ++dimension_idx) {
    auto dimension = std::make_unique<CDimension>(this);
    dimension->SerializeVersioned(ar, version);
    contents.dimensions.Add(std::move(dimension));
  }
  const int32_t measure_count = ReadCount(ar);
  for (int32_t measure_idx = 0; measure_idx < measure_count; ++measure_idx) {
    auto measure = std::make_unique<CMeasure>(kMeasureStored, this);
    measure->SerializeVersioned(ar, version);
    contents.measures.Add(std::move(measure));
  }
  contents.show_preview = ar.ReadString() != kHiddenPreviewText;

  for (const auto& query : contents.queries) {
    for (const auto& relation : query->m_arrRelations) relation->NormaliseRightJoin();
  }
  m_arrQueries = std::move(contents.queries);
  m_arrDimensions = std::move(contents.dimensions);
  m_arrMeasures = std::move(contents.measures);
  m_bShowPreview = contents.show_preview;
  m_nCurrentQuery = 0;
}

bool CTarnwickDoc::LoadProjectFile(const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
  DeleteContents();
  SetModifiedFlag(true);
  try {
    // The writer never leaves a file empty: one that is has been cut short.
    if (file.GetLength() == 0) Refuse(kNotValidMessage);
    CWaitCursor wait;
    CArchive ar(&file, CArchive::load);
    Serialize(ar);
    ar.Close();
    file.Close();
  } catch (const CException&) {
    // Serialize has told the user already; the document must not keep half a project.
    file.Abort();
    DeleteContents();
    return false;
  }
  SetModifiedFlag(false);
  return true;
}
