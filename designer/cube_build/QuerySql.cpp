#include "designer/cube_build/QuerySql.h"

#include <algorithm>
#include <vector>

#include "designer/model/IdentifierQuoting.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

namespace {

using TableList = std::vector<CTable*>;

bool Contains(const TableList& tables, const CTable* table) {
  return std::find(tables.begin(), tables.end(), table) != tables.end();
}

void Erase(TableList& tables, const CTable* table) { std::erase(tables, table); }

CString QuotedTableName(const CTable& table) {
  return CTarnwickDoc::QuoteTableName(table.m_nQuoteStyle, table.GetSourceSchemaName(), table.GetSourceTableName());
}

CString TableText(const CTable& table, bool alias) {
  return alias ? QuotedTableName(table) + u" " + table.m_strAlias : QuotedTableName(table);
}

CString ColumnReference(const CField& field, bool alias) {
  const CTable& table = *field.m_pTable;
  return (alias ? table.m_strAlias : QuotedTableName(table)) + u"." + QuoteIdentifier(table.m_nQuoteStyle, field.m_strName);
}

[[noreturn]] void Refuse(CTarnwickDoc& doc, const CString& message, bool quiet) {
  doc.m_strErrorText = message;
  if (!quiet) AfxMessageBox(message, MB_OK);
  AfxThrowUserException();
}

CString JoinKeyword(int join_type) {
  switch (join_type) {
    case kJoinLeft: return u" LEFT JOIN ";
    case kJoinRight: return u" RIGHT JOIN ";
    default: return u" INNER JOIN ";
  }
}

// The join type as seen from the group when next is added. An outer join keeps all rows of the
// side the relation names; when next is the relation's first table that side is next, so the
// keyword turns round (both notations then preserve the same table).
int JoinTypeTowards(const CRelation& relation, const CTable& next) {
  if (relation.m_pFirstField->m_pTable != &next || relation.m_pSecondField->m_pTable == &next) return relation.m_nJoinType;
  if (relation.m_nJoinType == kJoinLeft) return kJoinRight;
  if (relation.m_nJoinType == kJoinRight) return kJoinLeft;
  return relation.m_nJoinType;
}

// Unused tables drop out from the ends of the join graph until none is left there; those
// that link two others stay.
void PruneUnusedEnds(const CQuery& query, const TableList& used, TableList& candidates) {
  for (bool removed = true; removed;) {
    removed = false;
    for (CTable* table : TableList(candidates)) {
      if (Contains(used, table)) continue;
      int links = 0;
      for (const auto& relation : query.m_arrRelations) {
        const CTable* other = relation->GetOtherTable(table);
        if (other && Contains(candidates, other)) ++links;
      }
      if (links < 2) {
        Erase(candidates, table);
        removed = true;
      }
    }
  }
}

// Aliases T1, T2 ... for all candidates when two of them have the same quoted name.
bool AssignAliases(const TableList& candidates) {
  bool duplicate = false;
  for (std::size_t first = 0; first < candidates.size() && !duplicate; ++first) {
    for (std::size_t second = first + 1; second < candidates.size(); ++second) {
      if (QuotedTableName(*candidates[first]) == QuotedTableName(*candidates[second])) duplicate = true;
    }
  }
  if (!duplicate) return false;
  for (std::size_t table_idx = 0; table_idx < candidates.size(); ++table_idx) {
    candidates[table_idx]->m_strAlias.Format(u"T%d", static_cast<int>(table_idx + 1));
  }
  return true;
}

struct FromTexts {
  CString join_form;
  CString old_form;
};

class FromBuilder {
 public:
  FromBuilder(CTarnwickDoc& doc, CQuery& query, bool alias, bool quiet)
      : doc_(doc), query_(query), alias_(alias), quiet_(quiet) {}

  FromTexts Build(TableList candidates) {
    FromTexts from;
    bool kept = false;
    while (!candidates.empty()) {
      TableList group;
      FromTexts texts = BuildGroup(candidates, group);
      const bool used = std::any_of(group.begin(), group.end(),
                                    [&](const CTable* table) { return IsTableUsed(doc_, &query_, table, nullptr); });
      if (!used) continue;
      if (kept) Refuse(doc_, u"You need to add relationships between tables.", quiet_);
      kept = true;
      from = texts;
    }
    return from;
  }

 private:
  CTable* StartTable(const TableList& candidates) const {
    CTable* start = nullptr;
    for (const auto& relation : query_.m_arrRelations) {
      CTable* first = relation->m_pFirstField->m_pTable;
      CTable* second = relation->m_pSecondField->m_pTable;
      if (Contains(candidates, first)) {
        start = first;
      } else if (Contains(candidates, second)) {
        start = second;
      }
    }
    return start ? start : candidates.front();
  }

  FromTexts BuildGroup(TableList& candidates, TableList& group) {
    CTable* start = StartTable(candidates);
    Erase(candidates, start);
    group.push_back(start);
    CString join_text = TableText(*start, alias_);
    CString comma_text = join_text;
    CString old_conditions;
    bool joined = false;
    while (true) {
      CRelation* relation = nullptr;
      CTable* next = nullptr;
      for (const auto& each : query_.m_arrRelations) {
        CTable* first = each->m_pFirstField->m_pTable;
        CTable* second = each->m_pSecondField->m_pTable;
        if (Contains(group, first) && Contains(candidates, second)) {
          next = second;
        } else if (Contains(group, second) && Contains(candidates, first)) {
          next = first;
        } else {
          continue;
        }
        relation = each.get();
        break;
      }
      if (!relation) break;
      if (joined) join_text = u"(" + join_text + u")";
      join_text += JoinKeyword(JoinTypeTowards(*relation, *next)) + TableText(*next, alias_) + u" ON ";
      comma_text += u"," + TableText(*next, alias_);
      CString on_condition;
      CString old_condition;
      AppendConditions(*relation, *next, group, on_condition, old_condition);
      join_text += on_condition;
      if (!old_conditions.IsEmpty()) old_conditions += u" AND ";
      old_conditions += old_condition;
      Erase(candidates, next);
      group.push_back(next);
      joined = true;
    }
    FromTexts texts{join_text, comma_text};
    if (!old_conditions.IsEmpty()) texts.old_form += u" WHERE " + old_conditions;
    return texts;
  }

  // Every relation between next and the group joins in one ON text; all must share R's type.
  void AppendConditions(const CRelation& relation, const CTable& next, const TableList& group, CString& on_condition,
                        CString& old_condition) const {
    for (const auto& each : query_.m_arrRelations) {
      const CTable* first = each->m_pFirstField->m_pTable;
      const CTable* second = each->m_pSecondField->m_pTable;
      const bool links = (first == &next && Contains(group, second)) || (second == &next && Contains(group, first));
      if (!links) continue;
      if (each->m_nJoinType != relation.m_nJoinType) Refuse(doc_, u"Error : ambiguous outer joins", quiet_);
      const CString a = ColumnReference(*each->m_pFirstField, alias_);
      const CString b = ColumnReference(*each->m_pSecondField, alias_);
      if (!on_condition.IsEmpty()) on_condition += u" AND ";
      if (!old_condition.IsEmpty()) old_condition += u" AND ";
      on_condition += a + u" = " + b;
      switch (relation.m_nJoinType) {
        case kJoinLeft: old_condition += b + u" (+)= " + a; break;
        case kJoinRight: old_condition += a + u" (+)= " + b; break;
        default: old_condition += a + u" = " + b; break;
      }
      const CString criteria = each->m_criterias.GetWhereClause();
      if (!criteria.IsEmpty()) on_condition += u" AND (" + ExpandFieldReferences(&query_, criteria, alias_, false) + u")";
    }
  }

  CTarnwickDoc& doc_;
  CQuery& query_;
  bool alias_;
  bool quiet_;
};

// Marks the fields the expressions use (a transformed field uses its source column) and
// numbers the selected columns from 0 in query order.
CString BuildColumnList(const CTarnwickDoc& doc, CQuery& query, bool alias, const CDimension* dimension) {
  CString columns;
  int column_position = 0;
  for (const auto& table : query.m_arrTables) {
    for (const auto& field : table->m_arrFields) {
      field->m_bInUse = doc.IsReferencedInQuery(&query, FieldReferenceText(*field), dimension);
    }
    for (const auto& field : table->m_arrFields) {
      if (!field->IsTransformed() || !field->m_bInUse) continue;
      if (CField* source = table->FindFieldByName(field->m_strSourceFieldName)) source->m_bInUse = true;
    }
    for (const auto& field : table->m_arrFields) {
      if (field->IsTransformed() || !field->m_bInUse || field->m_nColumnPosition != -1) continue;
      if (!columns.IsEmpty()) columns += u",";
      columns += table->m_nSourceKind == kSourceTextFiles ? QuoteIdentifier(table->m_nQuoteStyle, field->m_strName)
                                                          : ColumnReference(*field, alias);
      field->m_nColumnPosition = column_position++;
    }
  }
  return columns;
}

}  // namespace

bool IsTableUsed(const CTarnwickDoc& doc, const CQuery* query, const CTable* table, const CDimension* dimension) {
  for (const auto& field : table->m_arrFields) {
    const CString reference = FieldReferenceText(*field);
    if (doc.IsReferencedInQuery(query, reference, dimension)) return true;
    if (!dimension && doc.IsUsedInCriteria(query, reference)) return true;
  }
  return false;
}

CString ExpandFieldReferences(const CQuery* query, const CString& text, bool alias, bool column_only) {
  CString expanded = text;
  for (const auto& table : query->m_arrTables) {
    for (const auto& field : table->m_arrFields) {
      if (field->IsTransformed()) continue;
      const CString column = column_only ? QuoteIdentifier(table->m_nQuoteStyle, field->m_strName)
                                         : ColumnReference(*field, alias);
      expanded.Replace(FieldReferenceText(*field), column);
    }
  }
  return expanded;
}

CString BuildQuerySql(CTarnwickDoc& doc, CQuery* query, bool notation, bool quiet, const CDimension* dimension) {
  if (query->m_arrTables.IsEmpty()) return {};
  TableList used;
  TableList candidates;
  for (const auto& table : query->m_arrTables) {
    if (IsTableUsed(doc, query, table.get(), dimension)) used.push_back(table.get());
    candidates.push_back(table.get());
    for (const auto& field : table->m_arrFields) field->m_nColumnPosition = -1;
  }
  PruneUnusedEnds(*query, used, candidates);
  query->SortRelationsByJoinType();
  const bool alias = AssignAliases(candidates);
  FromTexts from = FromBuilder(doc, *query, alias, quiet).Build(candidates);

  const CString columns = BuildColumnList(doc, *query, alias, dimension);
  const bool text_source = query->m_arrTables[0]->m_nSourceKind == kSourceTextFiles;
  if (text_source) from.join_form = u"[###FILENAME###]";
  if (columns.IsEmpty() || from.join_form.IsEmpty()) return {};

  CString standard = u"SELECT " + columns + u" FROM " + from.join_form;
  CString old = u"SELECT " + columns + u" FROM " + from.old_form;
  const CString filter = ExpandFieldReferences(query, query->m_criterias.GetWhereClause(), alias, text_source);
  if (!filter.IsEmpty() && !dimension) {
    standard += u" WHERE " + filter;
    old += (old.Find(u" WHERE ") >= 0 ? u" AND " : u" WHERE ") + filter;
  }
  return notation ? old : standard;
}
