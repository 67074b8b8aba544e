#pragma once
#include <cstdint>
#include <memory>

#include "designer/model/Geometry.h"
#include "designer/model/TransformationGroupBase.h"
#include "platform/core/collections.h"

class CArchive;
class CIdentityMap;
class CTable;

// Field kinds and ADO data types the model itself sets.
inline constexpr int32_t kFieldPlain = 1;
inline constexpr int32_t kFieldTransformed = 2;
inline constexpr int32_t kAdSingle = 4;
inline constexpr int32_t kAdDouble = 5;
inline constexpr int32_t kAdCurrency = 6;
inline constexpr int32_t kAdDecimal = 14;
inline constexpr int32_t kAdNumeric = 131;
inline constexpr int32_t kAdVarNumeric = 139;
inline constexpr int32_t kAdDate = 7;
inline constexpr int32_t kAdVarChar = 200;
inline constexpr int32_t kAdBoolean = 11;
inline constexpr int32_t kAdBigInt = 20;
inline constexpr int32_t kAdUnsignedBigInt = 21;

// Type classes of a data type (also the value types of levels, properties and measures).
inline constexpr int32_t kTypeClassDate = 1;
inline constexpr int32_t kTypeClassNumeric = 2;
inline constexpr int32_t kTypeClassText = 3;

// One column of a table, or a value computed from a column by a chain of transformations.
class CField {
 public:
  CField() = default;
  CField(const CString& name, int32_t data_type, const CString& date_format, CTable* table);
  virtual ~CField() = default;

  // 1 date, 2 numeric, 3 text.
  int GetTypeClass() const;
  CString GetValueTypeName() const;
  CString GetSchemaIniType() const;
  // The script conversion applied to the raw column value (CDbl, CWhole, CDate, CBool, CStr).
  CString GetConversionFunction() const;
  int GetLastTransformationType() const;
  void UpdateTransformedType();
  void RemoveAllTransformations();
  void AddTransformation(std::unique_ptr<CTransformationGroupBase> step);
  bool IsTransformed() const { return m_nKind >= kFieldTransformed; }

  // Script lines of the first step_count steps (-1 for all); false for a plain field.
  bool AppendTransformationDeclarations(CStringArray& lines, const CString& key, int step_count) const;
  bool AppendTransformationFunctions(CStringArray& lines, const CString& key, int step_count) const;

  virtual void SerializeVersioned(CArchive& ar, int version, CIdentityMap& identities);

  int32_t m_nKind = kFieldPlain;
  COwningArray<CTransformationGroupBase> m_arrTransformations;
  CString m_strSourceFieldName;
  CString m_strName;
  CTable* m_pTable = nullptr;
  int32_t m_nWidth = 0;
  CRect m_rectRow;
  int32_t m_nPosition = -1;
  int32_t m_nColumnPosition = -1;
  int32_t m_nDataType = 0;
  int32_t m_nHidden = 0;
  bool m_bUsedInRelation = false;
  CString m_strDateFormat;
  bool m_bInUse = false;
  int32_t m_nNumber = -1;  // set by the data preview: column number or transformation key
};

// "{" display name "}.{" field name "}": how expressions and filters name a field.
CString FieldReferenceText(const CField& field);
// "query_table_field" by position in the document: names a transformed field's script
// objects, functions and row variables.
CString TransformationKey(int query_idx, int table_idx, int field_idx);

// Sort order of a table's fields (<0, 0, >0): source position, then plain before
// transformed, then name by code units.
int CompareFieldOrder(const CField* a, const CField* b);
