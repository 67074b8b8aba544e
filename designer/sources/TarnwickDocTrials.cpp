// Probing a linked table: which identifier quoting and which date literals its source
// speaks, and how its columns changed. The source is not asked for its dialect; each style's
// statement is tried until one runs.
#include <array>

#include "designer/model/MoveableDate.h"
#include "designer/model/OwningSort.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/sources/TrialErrors.h"
#include "platform/core/exceptions.h"
#include "platform/core/ole_date_time.h"
#include "platform/core/ui_services.h"
#include "platform/data/connection.h"

namespace {

// Style 3, the bare name, comes last and only for names that MayTryStyle lets through.
constexpr std::array<int, 4> kQuotingTrialOrder = {1, 2, 0, 3};
constexpr int kFirstDateStyle = 1;
constexpr int kLastDateStyle = 6;

// A table without columns gives a result without columns, which the data layer hands back
// closed, as for a statement that returns no rows.
int ColumnCount(const pelmaris::data::Recordset& recordset) {
  return recordset.State() == 0 ? 0 : recordset.FieldCount();
}

// Closing a recordset that is already closed is an error in ADO, and a result without columns
// arrives closed.
void CloseIfOpen(pelmaris::data::Recordset& recordset) {
  if (recordset.State() != 0) recordset.Close();
}

// 3 May 2004: day and month differ and both could be a month, so a source that swaps them returns
// 5 March and the style is rejected.
COleDateTime TestDate() { return COleDateTime(2004, 5, 3, 0, 0, 0); }

// A name that needs quoting is never tried bare: it could hold a second statement.
bool MayTryStyle(int style, const CTable& table) {
  // Schema and table must both be plain. An empty schema counts as plain, so a name without schema
  // depends on the table alone.
  return style != 3 || (IsPlainIdentifier(table.GetSourceSchemaName()) && IsPlainIdentifier(table.GetSourceTableName()));
}

std::unique_ptr<CField> FieldFromColumn(const pelmaris::data::Field& column, CTable* table) {
  return std::make_unique<CField>(column.Name(), column.Type(), CString(), table);
}

bool HoldsTestDate(const pelmaris::data::Recordset& recordset) {
  const auto expected = pelmaris::core::Variant::Date(TestDate().m_dt);
  for (int column_idx = 0; column_idx < recordset.FieldCount(); ++column_idx) {
    const auto& value = recordset.GetField(column_idx).Value();
    // The type is checked as well: a source that takes the literal for a string hands back text,
    // which does not show that it read a date.
    if (value.Type() == pelmaris::core::VarType::Date && value == expected) return true;
  }
  return false;
}

CString Formatted(const CString& format, const CString& name, int a, int b = 0) {
  CString line;
  line.Format(format, name, a, b);
  return line;
}

// A throwaway field, made only to turn the type number into its name.
CString TypeClassName(int data_type) { return CField(CString(), data_type, CString(), nullptr).GetValueTypeName(); }

void RemoveFieldFromQuery(CQuery& query, CField* field) {
  // Runs backwards, so that taking out a relation does not shift those still to be visited. Each
  // relation loses its criteria on the field, even if it stays.
  for (int relation_idx = query.m_arrRelations.GetSize() - 1; relation_idx >= 0; --relation_idx) {
    CRelation* relation = query.m_arrRelations[relation_idx];
    relation->m_criterias.RemoveCriteriaOnField(field);
    if (relation->m_pFirstField != field && relation->m_pSecondField != field) continue;
    // Cleared before the removal, so the selection never points at a relation that has left the
    // query.
    if (query.m_pSelectedRelation == relation) query.m_pSelectedRelation = nullptr;
    query.m_arrRelations.RemoveAt(relation_idx);
  }
  query.m_criterias.RemoveCriteriaOnField(field);
}

// Removes the plain fields the source no longer has, with what refers to them.
void RemoveUnseenFields(CTable& table, CStringArray& lines) {
  // The index moves on only when the field stays; after a removal the next field stands at the
  // same index.
  for (int field_idx = 0; field_idx < table.m_arrFields.GetSize();) {
    CField* field = table.m_arrFields[field_idx];
    // CompareTableColumns sets -1 on every field and MatchColumns overwrites it for those found.
    // Fields of other kinds are not source columns, so they stay even with -1.
    if (field->m_nPosition != -1 || field->m_nKind != kFieldPlain) {
      ++field_idx;
      continue;
    }
    lines.Add(Formatted(u"The column {%s} has been removed.", field->m_strName, 0));
    // Relations and criteria refer to the field by pointer and must go before the field does.
    if (table.m_pQuery) RemoveFieldFromQuery(*table.m_pQuery, field);
    if (table.m_pSelectedField == field) table.m_pSelectedField = nullptr;
    table.m_arrFields.RemoveAt(field_idx);
  }
}

// Matches the recordset's columns with the table's fields, counting positions from position.
void MatchColumns(CTable& table, const pelmaris::data::Recordset& recordset, int style, int& position,
                  CStringArray& lines) {
  for (int column_idx = 0; column_idx < ColumnCount(recordset); ++column_idx) {
    const auto& column = recordset.GetField(column_idx);
    if (CField* field = table.FindFieldByName(column.Name())) {
      field->m_nPosition = position++;
      if (field->m_nDataType != column.Type()) {
        // The line is built before the new type is stored, as it names both the old and the new
        // one.
        lines.Add(Formatted(u"The data type of the column {%s} has changed from type %d (" +
                                TypeClassName(field->m_nDataType) + u") to type %d (" +
                                TypeClassName(column.Type()) + u")",
                            column.Name(), field->m_nDataType, column.Type()));
        field->m_nDataType = column.Type();
      }
    } else {
      auto created = FieldFromColumn(column, &table);
      created->m_nPosition += 1;
      lines.Add(Formatted(u"A new column named {%s} with type %d (" + created->GetValueTypeName() +
                              u") has been created.",
                          column.Name(), column.Type()));
      // Ownership passes to the table here, so the line that reads the new field has to be built
      // before.
      table.AddField(std::move(created));
    }
    // Set inside the loop, so a result without columns leaves the quote style as it was.
    table.m_nQuoteStyle = static_cast<uint16_t>(style);
  }
}

void PlaceTransformedFields(CTable& table) {
  for (const auto& field : table.m_arrFields) {
    if (field->m_nKind != kFieldTransformed) continue;
    // A transformed field takes the position of the field it is made from, so that the sort
    // afterwards has a current position for it. If that field is gone, the position is left alone.
    if (const CField* source = table.FindFieldByName(field->m_strSourceFieldName)) field->m_nPosition = source->m_nPosition;
  }
}

}  // namespace

CString CTarnwickDoc::BuildSelectAllSql(int quote_style, const CString& schema, const CString& table) {
  return u"select * from " + QuoteTableName(quote_style, schema, table);
}

CString CTarnwickDoc::BuildSelectDateSql(int date_style, const COleDateTime& date, int quote_style,
                                         const CString& schema, const CString& table) {
  // Selects the literal itself rather than a column, so the value that comes back shows how the
  // source read it.
  return u"select " + FormatSqlDateLiteral(date_style, date) + u" from " + QuoteTableName(quote_style, schema, table);
}

// Replaces the table's fields with the columns of the first style whose statement runs. If none
// runs, the table is left without fields.
bool CTarnwickDoc::ReadTableColumns(CTable* table, pelmaris::data::Connection& connection, CString& message) {
  CTrialErrors errors;
  const CString schema = table->GetSourceSchemaName();
  const CString name = table->GetSourceTableName();
  bool succeeded = false;
  for (int style : kQuotingTrialOrder) {
    if (!MayTryStyle(style, *table)) continue;
    try {
      // Repeated for each trial, so that columns added before an error do not mix with those of
      // the next style.
      table->RemoveAllFields();
      auto recordset = connection.Execute(BuildSelectAllSql(style, schema, name));
      for (int column_idx = 0; column_idx < ColumnCount(*recordset); ++column_idx) {
        table->AddField(FieldFromColumn(recordset->GetField(column_idx), table));
        table->m_nQuoteStyle = static_cast<uint16_t>(style);
      }
      CloseIfOpen(*recordset);
      succeeded = true;
      break;
    } catch (const _com_error& error) {
      errors.Add(error.Description());
    }
  }
  // Built after a success too, so callers must go by the return value, not by whether there is a
  // message.
  message = errors.CannotAddMessage(name);
  return succeeded;
}

// Opens its own connection from the table's string. The quote style must be known already, because
// the trial statements use it. The table's date style changes only when one is found. If the
// connection fails, the error is shown here and message is left as it was.
bool CTarnwickDoc::DetectDateLiteralStyle(CTable* table, CString& message) {
  pelmaris::data::Connection connection;
  try {
    connection.Open(table->m_strConnectionString);
  } catch (const _com_error& error) {
    AfxMessageBox(error.Description(), MB_OK);
    return false;
  }
  CTrialErrors errors;
  const CString schema = table->GetSourceSchemaName();
  const CString name = table->GetSourceTableName();
  bool found = false;
  for (int style = kFirstDateStyle; style <= kLastDateStyle && !found; ++style) {
    try {
      auto recordset = connection.Execute(BuildSelectDateSql(style, TestDate(), table->m_nQuoteStyle, schema, name));
      // That the statement runs is not enough: the date must come back unchanged. A style that
      // runs but fails this test adds no error text.
      if (HoldsTestDate(*recordset)) {
        table->m_nDateStyle = static_cast<uint16_t>(style);
        found = true;
      }
      recordset->Close();
    } catch (const _com_error& error) {
      errors.Add(error.Description());
    }
  }
  message = errors.CannotAddMessage(name);
  return found;
}

// Brings the fields in line with the source and adds one line per difference. With fields A, B and
// C and source columns A, C and D, a first trial that runs gives A position 0 and C position 1; D
// is added, and B still has -1 and is removed.
bool CTarnwickDoc::CompareTableColumns(CTable* table, pelmaris::data::Connection& connection, CStringArray& lines) {
  for (const auto& field : table->m_arrFields) field->m_nPosition = -1;
  int position = 0;  // not reset between trials
  const CString schema = table->GetSourceSchemaName();
  const CString name = table->GetSourceTableName();
  for (int style : kQuotingTrialOrder) {
    if (!MayTryStyle(style, *table)) continue;
    // Collected per trial, so the lines of a trial that fails halfway are not reported.
    CStringArray found_lines;
    try {
      auto recordset = connection.Execute(BuildSelectAllSql(style, schema, name));
      MatchColumns(*table, *recordset, style, position, found_lines);
      CloseIfOpen(*recordset);
    } catch (const _com_error&) {
      // The next style is tried; a table no style reads is reported by the caller.
      continue;
    }
    lines.Append(found_lines);
    // Reached only after a trial has run through. Removing fields after a failed one would delete
    // columns merely because the source could not be read.
    RemoveUnseenFields(*table, lines);
    PlaceTransformedFields(*table);
    if (table->m_arrFields.GetSize() > 1) {
      // Comes last, because the order depends on the positions set by the steps above.
      SortOwningArray(table->m_arrFields, [](const CField& a, const CField& b) { return CompareFieldOrder(&a, &b) < 0; });
    }
    return true;
  }
  return false;
}
