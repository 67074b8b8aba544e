#pragma once
#include <cstdint>
#include <memory>

#include "designer/model/Field.h"
#include "designer/model/Geometry.h"
#include "platform/core/collections.h"

class CArchive;
class CDiagramMetrics;
class CIdentityMap;
class CQuery;

// Source kinds of a table.
inline constexpr int32_t kSourceAccess = 1;
inline constexpr int32_t kSourceExcel = 2;
inline constexpr int32_t kSourceDatabase = 3;
inline constexpr int32_t kSourceTextFiles = 4;
inline constexpr int32_t kSourceNotLinked = 5;

// One source table linked into a query, with its fields and its box in the diagram.
class CTable {
 public:
  CTable() = default;
  virtual ~CTable() = default;

  void RemoveAllFields();
  // Takes ownership and makes this table the field's owner; returns the index.
  int AddField(std::unique_ptr<CField> field);
  CString GetFieldName(int index) const;
  CString GetSourceSchemaName() const;
  CString GetSourceTableName() const;
  // The first field named name, or name without one pair of identifier quotes, ignoring case.
  CField* FindFieldByName(const CString& name) const;
  int IndexOfField(const CField* field) const { return m_arrFields.IndexOf(field); }

  // Box size, title rectangle and field rows; the box keeps its left and top.
  void CalcLayout(const CDiagramMetrics& metrics);
  bool HasPlace() const { return !(m_rectBox.left == -1 && m_rectBox.top == -1); }

  virtual void SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities);

  uint16_t m_nQuoteStyle = 0;
  uint16_t m_nDateStyle = 0;
  COwningArray<CField> m_arrFields;
  CField* m_pSelectedField = nullptr;
  CQuery* m_pQuery = nullptr;
  CString m_strAlias;
  CStringArray m_arrSourceFiles;
  CString m_strDisplayName;
  CString m_strSourceName;
  CRect m_rectBox{-1, -1, -1, -1};
  CRect m_rectTitle;
  CString m_strConnectionString;
  CString m_strDbmsName;  // as the driver names its server when linked or refreshed; empty before
  int32_t m_nSourceKind = kSourceNotLinked;
  int32_t m_nTextFormat = 0;
  CString m_strFieldDelimiter;
  CString m_strTextDelimiter;
  CString m_strDotText;
  CString m_strCharacterSet = u"ANSI";
  int32_t m_nColumnNamesInFirstLine = 0;
  bool m_bPreviewChanged = true;  // the next data preview of this table runs its query again
};

// A plain list of tables (the SQL builder's); it owns nothing.
class CTableArray : public CArray<CTable*, CTable*> {};
