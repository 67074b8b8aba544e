// The cube's definition (CREATE CUBE, INSERT INTO ... SELECT) and the layout of cube.txt in
// schema.ini. All three walk the sorted dimensions, then the sorted stored measures, in the
// same order, so they agree column for column.
#include <algorithm>
#include <cwctype>

#include "designer/cube_build/CubeScriptGenerator.h"
#include "designer/cube_build/ScriptText.h"

namespace {

constexpr const char16_t* kDefaultNumberFormat = u"#,##0.00";

void AppendItem(CString& list, const CString& item) {
  if (!list.IsEmpty()) list += u",";
  list += item;
}

int LevelColumnCount(const CDimension& dimension) {
  int count = 0;
  for (const auto& level : dimension.m_arrLevels) count += 1 + level->m_arrProperties.GetSize();
  return count;
}

CString SortOptions(const CLevel& level) {
  if (level.m_strSortBy.IsEmpty()) return {};
  if (level.m_strSortBy == u"Name Value") {
    return level.m_nValueType == kTypeClassNumeric ? u" OPTIONS(SORTBYKEY)" : u" OPTIONS(SORTBYNAME)";
  }
  if (level.m_strSortBy.Left(9) != u"Property ") return {};
  const CString property = level.m_strSortBy.Mid(9);
  if (property.CompareNoCase(u"KEY") == 0) return u" OPTIONS(SORTBYKEY)";
  return u" OPTIONS(SORTBYPROPERTY " + InBrackets(property) + u")";
}

// Whether the text before position at already qualifies a name with the Measures dimension.
bool AfterMeasuresQualifier(const CString& formula, int at) {
  for (const char16_t* text : {u"[Measures].", u"Measures."}) {
    const CString qualifier(text);
    const int start = at - qualifier.GetLength();
    if (start < 0 || formula.Mid(start, qualifier.GetLength()).CompareNoCase(qualifier) != 0) continue;
    if (qualifier[0] == u'[' || start == 0) return true;
    const char16_t before = formula[start - 1];
    if (!std::iswalnum(before) && before != u'_') return true;
  }
  return false;
}

// Every reference to a stored measure by its caption alone gets the Measures dimension in
// front; one the user already qualified stays as written.
CString QualifyMeasureReferences(const CString& formula, const CString& name, const CString& qualified) {
  CString out;
  int from = 0;
  for (int at = formula.Find(name); at >= 0; at = formula.Find(name, at + name.GetLength())) {
    out += formula.Mid(from, at - from);
    out += AfterMeasuresQualifier(formula, at) ? name : qualified;
    from = at + name.GetLength();
  }
  return out + formula.Mid(from);
}

CString SchemaColumnLine(const CString& column_name, const CString& type_name) {
  return u"schema.WriteLine \"Col\" & colNumber & \"=\"\"" + column_name + u"\"\" " + type_name + u"\"";
}

// A data-file column (already in literal form) between brackets, "]" doubled.
CString DataColumnInBrackets(const CString& column) {
  CString doubled = column;
  doubled.Replace(u"]", u"]]");
  return u"[" + doubled + u"]";
}

CString HeaderCell(const CString& attributes, const CString& href, const CString& text) {
  return u"<td" + attributes + u"><a style=\"\"color:blue\"\" href=\"\"" + href + u"\"\">" + text + u"</a></td>";
}

// The preview's header cells of a dimension: one spanning its columns, one per level and
// property (a parent-child dimension shows its first level only).
void AppendPreviewHeaders(const CDimension& dimension, CString& dimension_row, CString& level_row) {
  const CString header_name = HtmlEscape(dimension.m_strName);
  CString dimension_cell;
  dimension_cell.Format(u"%d>", LevelColumnCount(dimension));
  dimension_row += u"<td  bgcolor=\"\"#50AE50\"\" colspan=" + dimension_cell +
                   u"<a style=\"\"color:blue\"\" href=\"\"DIMENSION.HTM#dim=" + InLiteral(header_name) + u"\"\">" +
                   InLiteral(header_name) + u"</a></td>";
  const int previewed_levels = dimension.m_nType == kDimensionParentChild ? 1 : dimension.m_arrLevels.GetSize();
  for (int level_idx = 0; level_idx < previewed_levels; ++level_idx) {
    const CLevel& level = *dimension.m_arrLevels[level_idx];
    const CString level_href =
        u"LEVEL.HTM#dim=" + InLiteral(header_name) + u"&level=" + InLiteral(HtmlEscape(level.m_strName));
    level_row += HeaderCell(u" bgcolor=\"\"#70CE70\"\"", level_href, InLiteral(HtmlEscape(level.m_strName)));
    for (const auto& property : level.m_arrProperties) {
      level_row += HeaderCell(u" bgcolor=\"\"#70CE70\"\"", level_href, InLiteral(HtmlEscape(property->m_strName)));
    }
  }
}

}  // namespace

CString LevelColumnName(int dimension_idx, int level_idx, const CLevel& level) {
  CString name;
  name.Format(u"C%d_%d_%s_name", dimension_idx, level_idx, level.GetEscapedName());
  return InLiteral(DataColumnName(name));
}

CString PropertyColumnName(int dimension_idx, int level_idx, int property_idx, const CLevelProperty& property) {
  CString name;
  name.Format(u"C%d_%d_%d_%s", dimension_idx, level_idx, property_idx, property.GetEscapedName());
  return InLiteral(DataColumnName(name));
}

CString MeasureColumnName(int measure_number, const CMeasure& measure) {
  CString name;
  name.Format(u"C%d_%s", measure_number, measure.GetEscapedCaption());
  return InLiteral(DataColumnName(name));
}

// The measure dialog stores whatever digits were typed; more decimals than a spreadsheet
// shows only bloat the format (a typed 1000000000 would ask for a 1 GB string).
constexpr int kMaxFormatDecimals = 30;

CString CubeNumberFormat(const CString& format_text) {
  if (format_text.Left(3) != u"#!#") return kDefaultNumberFormat;
  const int end = format_text.Find(u'#', 3);
  if (end < 0) return kDefaultNumberFormat;
  const int decimals = std::min(_wtoi(format_text.Mid(3, end - 3)), kMaxFormatDecimals);
  const bool thousands = end + 1 < format_text.GetLength() && format_text[end + 1] == u'y';
  CString format = thousands ? u"#,##0" : u"0";
  if (decimals > 0) format += u"." + CString(u'0', decimals);
  return format;
}

void CCubeScriptGenerator::AppendDimensionClause(CubeDefinition& definition, int dimension_idx, CString& create,
                                                 CString& insert, CString& select) const {
  const CDimension& dimension = *m_doc.m_arrDimensions[dimension_idx];
  const CString dimension_name = InBrackets(dimension.m_strCubeName);
  CString clause = u"DIMENSION " + dimension_name;
  if (dimension.m_nType == kDimensionTime) clause += u" TYPE TIME";
  if (dimension.m_nMembersWithSameName) clause += u" OPTIONS(ALLOWSIBLINGSWITHSAMENAME)";
  const CString all_level =
      dimension.m_strAllLevelName.IsEmpty() ? u"All " + dimension.m_strCubeName : dimension.m_strAllLevelName;
  clause += u",LEVEL " + InBrackets(all_level) + u" TYPE ALL ";
  AppendPreviewHeaders(dimension, definition.dimension_row, definition.level_row);

  if (dimension.m_nType == kDimensionParentChild) {
    // The pre-pass gathers the flattened levels in script variables; the literal is closed
    // around them.
    const CString suffix = ParentChildSuffix(dimension_idx);
    clause += u"\" & createCube" + suffix + u" & \"";
    AppendItem(insert, u"\" & insertInto" + suffix + u" & \"");
    AppendItem(select, u"\" & select" + suffix + u" & \"");
    CString number;
    number.Format(u"%d", dimension_idx);
    definition.schema.Add(u"dimarray" + number + u" = Split(col" + suffix + u",vbcrlf)");
    definition.schema.Add(u"for each val" + number + u" in dimarray" + number);
    definition.schema.Add(u"  schema.WriteLine \"Col\" & colNumber & \"=\" & val" + number);
    definition.schema.Add(u"  colNumber = colNumber + 1");
    definition.schema.Add(u"next");
    AppendItem(create, clause);
    return;
  }
  for (int level_idx = 0; level_idx < dimension.m_arrLevels.GetSize(); ++level_idx) {
    const CLevel& level = *dimension.m_arrLevels[level_idx];
    const CString level_name = InBrackets(level.m_strName);
    clause += u",LEVEL " + level_name + u" ";
    if (dimension.m_nType == kDimensionTime && level.m_strLevelType != u"REGULAR") {
      clause += u"TYPE " + InLiteral(level.m_strLevelType);
    }
    clause += SortOptions(level);
    if (level.m_nHideBlankMembers) clause += u" HIDE_MEMBER_IF BLANK_NAME";
    for (const auto& property : level.m_arrProperties) {
      if (!property->IsKeyOrParent()) clause += u",PROPERTY " + InBrackets(property->m_strName) + u" TYPE Regular ";
    }

    const CString level_column = LevelColumnName(dimension_idx, level_idx, level);
    AppendItem(select, u"Cube." + DataColumnInBrackets(level_column));
    AppendItem(insert, dimension_name + u"." + level_name + (level.HasProperty(u"key") ? u".NAME" : u""));
    definition.schema.Add(SchemaColumnLine(level_column, level.GetValueTypeName(true)));
    definition.schema.Add(u"colNumber = colNumber + 1");
    for (int property_idx = 0; property_idx < level.m_arrProperties.GetSize(); ++property_idx) {
      const CLevelProperty& property = *level.m_arrProperties[property_idx];
      const CString property_column = PropertyColumnName(dimension_idx, level_idx, property_idx, property);
      AppendItem(select, u"Cube." + DataColumnInBrackets(property_column));
      AppendItem(insert, dimension_name + u"." + level_name + u"." + InBrackets(property.m_strName));
      definition.schema.Add(SchemaColumnLine(property_column, property.GetValueTypeName(true)));
      definition.schema.Add(u"colNumber = colNumber + 1");
    }
  }
  AppendItem(create, clause);
}

void CCubeScriptGenerator::AppendDataFileSchema(CStringArray& lines, const CString& variable,
                                                const CString& data_file) {
  lines.Add(u"set " + variable + u"=fso.CreateTextFile(mydatapath & \"/schema.ini\",True,True)");
  // Same layout as WriteField writes: quoted texts separated by ";", UTF-16.
  for (const CString& line : {u"[" + data_file + u"]", CString(u"Format=Delimited(;)"), CString(u"ColNameHeader=False"),
                              CString(u"MaxScanRows=25"), CString(u"CharacterSet=UNICODE")}) {
    lines.Add(variable + u".WriteLine \"" + line + u"\"");
  }
}

CString CCubeScriptGenerator::CubeConnection(const CString& data_source, const CString& cube_name,
                                             const CString& create, const CString& insert, const CString& select,
                                             const CString& data_file) {
  const CString source_dsn =
      u"ConnectionValue(\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\" & ConnectionValue(mydatapath) & "
      u"\";Extended Properties=text\")";
  return u"\"PROVIDER=MSOLAP.2; DATA SOURCE=\" & ConnectionValue(\"" + data_source + u"\") & \"; SOURCE_DSN=\" & " +
         source_dsn + u" & \"; CreateCube=\" & ConnectionValue(\"CREATE CUBE " + cube_name + u" ( " + create +
         u")\") & \"; InsertInto=\" & ConnectionValue(\"INSERT INTO " + cube_name + u"(" + insert + u") SELECT " +
         select + u" FROM [" + data_file + u"] as Cube\") & \"; \"";
}

CCubeScriptGenerator::CubeDefinition CCubeScriptGenerator::BuildCubeDefinition() const {
  CubeDefinition definition;
  AppendDataFileSchema(definition.schema, u"schema", u"cube.txt");
  definition.schema.Add(u"colNumber = 1");

  CString create;
  CString insert;
  CString select;
  for (int dimension_idx = 0; dimension_idx < m_doc.m_arrDimensions.GetSize(); ++dimension_idx) {
    if (m_doc.m_arrDimensions[dimension_idx]->m_arrLevels.IsEmpty()) continue;
    AppendDimensionClause(definition, dimension_idx, create, insert, select);
  }

  const CString cube_name = InBrackets(m_doc.GetCubeName());
  int stored_count = 0;
  for (const auto& measure : m_doc.m_arrMeasures) {
    if (measure->m_nKind != kMeasureStored) continue;
    CString aggregate = measure->m_strAggregate;
    aggregate.MakeUpper();
    const CString caption = InBrackets(measure->GetCubeCaption());
    // Counts are whole numbers: stored as I4 and shown without decimals unless asked for.
    const bool count = aggregate == u"COUNT";
    const bool formatted = measure->m_strFormat.Left(3) == u"#!#";
    create += u",MEASURE " + caption + u" FUNCTION " + InLiteral(aggregate) + u" FORMAT '" +
              (count && !formatted ? CString(u"#,##0") : CubeNumberFormat(measure->m_strFormat)) + u"' TYPE " +
              (count ? u"DBTYPE_I4" : u"DBTYPE_R8");
    if (measure->m_nHidden) create += u" HIDDEN";
    const CString column = MeasureColumnName(stored_count, *measure);
    AppendItem(select, u"Cube." + DataColumnInBrackets(column));
    AppendItem(insert, u"Measures." + caption);
    const CString type_name = count ? measure->GetValueTypeName(true) : CString(u"Double");
    definition.schema.Add(SchemaColumnLine(column, type_name));
    definition.schema.Add(u"colNumber = colNumber + 1");
    definition.level_row += HeaderCell(u" bgcolor=\"\"#70CE70\"\"", u"MEASURE.HTM#m=" + InLiteral(HtmlEscape(measure->GetCaption())),
                                       InLiteral(HtmlEscape(measure->GetCaption())));
    ++stored_count;
  }
  if (stored_count > 0) {
    CString cell;
    cell.Format(u"<td  bgcolor=\"\"#50AE50\"\" colspan=%d>Measures</td>", stored_count);
    definition.dimension_row += cell;
  }
  for (const auto& member : m_doc.m_arrMeasures) {
    if (member->m_nKind != kMeasureCalculated) continue;
    CString formula = member->GetExpression(nullptr);
    formula.Trim();
    formula = InLiteral(formula);
    for (const auto& measure : m_doc.m_arrMeasures) {
      if (measure->m_nKind != kMeasureStored) continue;
      formula = QualifyMeasureReferences(formula, InBrackets(measure->GetCaption()),
                                         u"[Measures]." + InBrackets(measure->GetCubeCaption()));
    }
    create += u",COMMAND (CREATE MEMBER " + cube_name + u".Measures." + InBrackets(member->GetCubeCaption()) +
              u" AS '" + formula + u"', FORMAT_STRING = '" + CubeNumberFormat(member->m_strFormat) + u"')";
  }
  definition.schema.Add(u"schema.Close");

  definition.connection =
      CubeConnection(InLiteral(m_doc.GetCubePath()), cube_name, create, insert, select, u"cube.txt");
  return definition;
}
