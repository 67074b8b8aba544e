/*
 * Builds tables, fields and criteria in code: a helper creates the object, moves it into its
 * container and returns a plain pointer, fetched through the index that the add call gives back.
 * The container keeps ownership, so the pointer must not be used once the object is removed.
 */
#pragma once
// Small model fixtures built in code.
#include <initializer_list>
#include <memory>

#include "designer/model/TarnwickDoc.h"

inline constexpr int32_t kAdInteger = 3;  // ADO's adInteger, which the model never sets itself

inline CTable* AddTable(CQuery& query, const CString& display_name) {
  auto table = std::make_unique<CTable>();
  table->m_strDisplayName = display_name;
  return query.m_arrTables[query.AddTable(std::move(table))];
}

inline CField* AddField(CTable& table, const CString& name, int32_t data_type = 200) {
  return table.m_arrFields[table.AddField(std::make_unique<CField>(name, data_type, CString(), &table))];
}

// A table whose fields all have one data type.
inline CTable* AddTable(CQuery& query, const CString& display_name, std::initializer_list<const char16_t*> fields,
                        int32_t data_type) {
  CTable* table = AddTable(query, display_name);
  for (const char16_t* field : fields) AddField(*table, field, data_type);
  return table;
}

// Sets only the kind: the data type stays 200 and no transformation step is added.
inline CField* AddTransformedField(CTable& table, const CString& name) {
  CField* field = AddField(table, name);
  field->m_nKind = kFieldTransformed;
  return field;
}

// The field may be null, for tests that look only at group numbers.
inline CCriteria* AddCriterion(CCriterias& criterias, CField* field, const CString& op, const CString& value,
                               int32_t group = 1) {
  auto criterion = std::make_unique<CCriteria>();
  criterion->m_pField = field;
  criterion->m_strOperator = op;
  criterion->m_strValue = value;
  criterion->m_nGroup = group;
  return criterias[criterias.Add(std::move(criterion))];
}
