#include "designer/model/Table.h"

#include <algorithm>

#include "designer/model/DiagramMetrics.h"
#include "designer/model/IdentityMap.h"
#include "designer/model/ProjectFileError.h"
#include "platform/core/archive.h"

namespace {

// The argument without one pair of identifier quotes, or itself when it has none.
CString StripIdentifierQuotes(const CString& name) {
  const int length = name.GetLength();
  if (length < 2) return name;
  const char16_t first = name[0];
  const char16_t last = name[length - 1];
  if ((first == u'`' && last == u'`') || (first == u'"' && last == u'"') || (first == u'[' && last == u']')) {
    return name.Mid(1, length - 2);
  }
  return name;
}

// A text row of the diagram: measured size plus 18 of width, at least min_height plus 4 high.
CRect MeasureRow(const CDiagramMetrics& metrics, const CString& text, int min_height) {
  const CTextExtent extent = metrics.MeasureText(text);
  return CRect{0, 0, extent.width + 18, std::max(extent.height, min_height) + 4};
}

}  // namespace

void CTable::RemoveAllFields() {
  m_pSelectedField = nullptr;
  m_arrFields.RemoveAll();
}

int CTable::AddField(std::unique_ptr<CField> field) {
  field->m_pTable = this;
  return m_arrFields.Add(std::move(field));
}

CString CTable::GetFieldName(int index) const { return m_arrFields[index]->m_strName; }

CString CTable::GetSourceSchemaName() const {
  const int line_feed = m_strSourceName.Find(u'\n');
  return line_feed > 0 ? m_strSourceName.Left(line_feed) : CString();
}

CString CTable::GetSourceTableName() const {
  const int line_feed = m_strSourceName.Find(u'\n');
  return line_feed >= 0 ? m_strSourceName.Mid(line_feed + 1) : m_strSourceName;
}

CField* CTable::FindFieldByName(const CString& name) const {
  const CString stripped = StripIdentifierQuotes(name);
  for (const auto& field : m_arrFields) {
    if (field->m_strName.CompareNoCase(name) == 0 || field->m_strName.CompareNoCase(stripped) == 0) {
      return field.get();
    }
  }
  return nullptr;
}

void CTable::CalcLayout(const CDiagramMetrics& metrics) {
  m_rectBox.bottom = m_rectBox.top;
  m_rectTitle = MeasureRow(metrics, m_strDisplayName, 12);
  int widest = std::max(m_rectTitle.Width(), 0);
  m_rectBox.bottom += m_rectTitle.Height();
  for (const auto& field : m_arrFields) {
    field->m_rectRow.SetRectEmpty();
    if (field->m_nHidden) continue;
    CRect row = MeasureRow(metrics, field->m_strName, 13);
    widest = std::max(widest, row.Width());
    row.OffsetRect(0, m_rectBox.Height());
    field->m_rectRow = row;
    m_rectBox.bottom += row.Height();
  }
  m_rectBox.right = m_rectBox.left + widest;
}

void CTable::SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities) {
  if (ar.IsStoring()) {
    const uint32_t styles = static_cast<uint32_t>(m_nQuoteStyle) | (static_cast<uint32_t>(m_nDateStyle) << 16);
    ar << identities.IdentityOf(this) << m_strDisplayName << m_strCharacterSet << m_strConnectionString
       << m_strSourceName << styles;
    WriteRect(ar, m_rectBox);
    WriteRect(ar, m_rectTitle);
    ar << static_cast<int32_t>(m_arrFields.GetSize());
    for (const auto& field : m_arrFields) field->SerializeVersioned(ar, version, identities);
    ar << m_nSourceKind << m_strDbmsName << static_cast<int32_t>(m_arrSourceFiles.GetSize());
    for (const CString& file : m_arrSourceFiles) ar << file;
    ar << m_nTextFormat << m_strFieldDelimiter << m_strTextDelimiter << int32_t{0} << m_nColumnNamesInFirstLine
       << m_strDotText;
    return;
  }
  int32_t identity = 0;
  uint32_t styles = 0;
  ar >> identity;
  identities.RecordTable(identity, this);
  m_pSelectedField = nullptr;
  ar >> m_strDisplayName >> m_strCharacterSet >> m_strConnectionString >> m_strSourceName >> styles;
  RefuseNulCharacter(m_strDisplayName);
  RefuseNulCharacter(m_strSourceName);
  m_nQuoteStyle = static_cast<uint16_t>(styles & 0xFFFF);
  m_nDateStyle = static_cast<uint16_t>(styles >> 16);
  ReadRect(ar, m_rectBox);
  ReadRect(ar, m_rectTitle);
  const int32_t field_count = ReadCount(ar);
  for (int32_t field_idx = 0; field_idx < field_count; ++field_idx) {
    auto field = std::make_unique<CField>();
    field->SerializeVersioned(ar, version, identities);
    AddField(std::move(field));
  }
  ar >> m_nSourceKind;
  m_strDbmsName = ar.ReadString();  // a slot older files leave empty
  const int32_t file_count = ReadCount(ar);
  for (int32_t file_idx = 0; file_idx < file_count; ++file_idx) {
    m_arrSourceFiles.Add(ar.ReadString());
    RefuseNulCharacter(m_arrSourceFiles[file_idx]);
  }
  int32_t reserved = 0;
  ar >> m_nTextFormat >> m_strFieldDelimiter >> m_strTextDelimiter >> reserved >> m_nColumnNamesInFirstLine >>
      m_strDotText;
}
