// Script text built from the document: field references of value expressions and the lines
// that evaluate and write one value per row.
#include "designer/model/ExpressionSyntax.h"
#include "designer/model/IdentifierQuoting.h"
#include "platform/core/split_array.h"
#include "designer/model/TarnwickDoc.h"

CString CTarnwickDoc::ExpandScriptFieldReferences(int query_index, const CQuery* query, const CString& expression,
                                                  const CString& recordset) const {
  CString expanded = expression;
  for (int table_idx = 0; table_idx < query->m_arrTables.GetSize(); ++table_idx) {
    const CTable& table = *query->m_arrTables[table_idx];
    for (int field_idx = 0; field_idx < table.m_arrFields.GetSize(); ++field_idx) {
      const CField& field = *table.m_arrFields[field_idx];
      const CString reference = FieldReferenceText(field);
      CString replacement;
      if (field.IsTransformed()) {
        const CString key = TransformationKey(query_index, table_idx, field_idx);
        // The sort form contains the plain form, so it goes first.
        expanded.Replace(u"#" + reference + u"#", u"transformationSort_" + key);
        replacement = u"transformation_" + key;
      } else {
        replacement.Format(u"%s(%s(%d).Value)", field.GetConversionFunction(), recordset, field.m_nColumnPosition);
      }
      expanded.Replace(reference, replacement);
    }
  }
  return expanded;
}

void CTarnwickDoc::AppendWriteFieldCode(int query_index, const CQuery* query, const CString& expression,
                                        const CString& recordset, CStringArray& lines, const CString& stream,
                                        bool write) const {
  CString trimmed = expression;
  trimmed.Trim();
  // Judged and built on the trimmed text like the syntax check, so a line break at either
  // end neither hides a missing assignment nor splits "value=" from its expression.
  const bool one_line = trimmed.Find(u"\r\n") < 0 && !IsBlankText(expression) && !AssignsValue(trimmed);
  const CSplitArray script_lines(one_line ? u"value=" + trimmed : expression);
  for (const CString& line : script_lines) {
    lines.Add(ExpandScriptFieldReferences(query_index, query, line, recordset));
  }
  if (write) lines.Add(u"WriteField value," + stream);
}
