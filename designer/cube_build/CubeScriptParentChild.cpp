// Parent-child dimensions: their rows go to a data file of their own, a temporary cube with a
// true parent-child dimension is built from it, and walking that cube gives the flattened
// levels (texts the main cube definition splices in) and a dictionary from each member key to
// its flattened name and key fields.
#include "designer/cube_build/CubeScriptGenerator.h"
#include "designer/cube_build/ScriptText.h"

namespace {

// The sort option that each flattened level gets in the main cube's clauses. A numeric level
// sorted by "Name Value" uses its key, because names sort as text and would put 10 before 9. Any
// text that starts with the nine characters "Property ", such as "Property Rank", also sorts by
// key. Other texts give an empty string, so the LEVEL clause names no order.
CString WalkSortOption(const CLevel& level) {
  if (level.m_strSortBy == u"Name Value") {
    return level.m_nValueType == kTypeClassNumeric ? u"OPTIONS(SORTBYKEY)" : u"OPTIONS(SORTBYNAME)";
  }
  if (level.m_strSortBy.Left(9) == u"Property ") return u"OPTIONS(SORTBYKEY)";
  return {};
}

}  // namespace

// Works in three passes: open one data file per parent-child dimension, let each query with tables
// append its rows to each of those files, then close every file and build its temporary cube. The
// files stay open across the queries so that one hierarchy can gather members from several of
// them.
void CCubeScriptGenerator::AppendParentChildPrepass(CStringArray& lines) {
  bool any = false;
  for (int dimension_idx = 0; dimension_idx < m_doc.m_arrDimensions.GetSize(); ++dimension_idx) {
    const CDimension& dimension = *m_doc.m_arrDimensions[dimension_idx];
    if (dimension.m_nType != kDimensionParentChild) continue;
    const CString p = ParentChildSuffix(dimension_idx);
    lines.Add(u"");
    lines.Add(u"'Parent Dimension " + InComment(dimension.m_strName) + u" " + p);
    // Dimension 2, for example, gets the suffix "_pc_2", the variable oData_pc_2 and the file
    // cube_pc_2.txt. The two True arguments overwrite an earlier file and write Unicode.
    m_declarations.Declare(lines, {u"oData" + p});
    lines.Add(u"Set oData" + p + u" = fso.CreateTextFile(mydatapath & \"cube" + p + u".txt\",True,True)");
    any = true;
  }
  // Without a parent-child dimension the script gets no line from here, not even the closing row
  // count.
  if (!any) return;

  for (int query_idx = 0; query_idx < m_doc.m_arrQueries.GetSize(); ++query_idx) {
    const CQuery& query = *m_doc.m_arrQueries[query_idx];
    // AppendSourceAndLoopHead reads the query's first table, so a query without tables must not
    // reach it.
    if (query.m_arrTables.IsEmpty()) continue;
    for (int dimension_idx = 0; dimension_idx < m_doc.m_arrDimensions.GetSize(); ++dimension_idx) {
      const CDimension& dimension = *m_doc.m_arrDimensions[dimension_idx];
      if (dimension.m_nType != kDimensionParentChild) continue;
      const CString p = ParentChildSuffix(dimension_idx);
      CString recordset;
      // The recordset name carries both numbers: dimension 1 and query 0 give oRs_pc_1_0. The
      // suffix has only the dimension number, so the next query assigns the same oConn_pc_1 again;
      // declare is false for that reason.
      recordset.Format(u"oRs_pc_%d_%d", dimension_idx, query_idx);
      const Source source{p, recordset, false};
      // The last argument keeps these statements out of the text that GetSqlText returns. The
      // returned flag has to reach AppendLoopTail unchanged.
      const bool has_statement = AppendSourceAndLoopHead(lines, query_idx, source, &dimension, false, false);
      AppendTransformedValues(lines, query_idx, recordset, &dimension);
      // A field that cannot be read must not stop the build. The trap ends before the row length
      // check, since it would swallow the error raised there.
      lines.Add(u"\t\tOn Error Resume Next");
      AppendDimensionValues(lines, query_idx, dimension, recordset, u"oData" + p);
      lines.Add(u"\t\tOn Error Goto 0");
      AppendRowLengthCheck(lines, query_idx);
      lines.Add(u"\t\toData" + p + u".WriteLine");
      // The count runs on through all dimensions and queries: 300 rows read for two parent-child
      // dimensions count as 600. AppendQueries sets it back to zero for its own rows.
      lines.Add(u"\t\tIf (count Mod 500)=0 Then");
      lines.Add(u"\t\t\tWscript.Echo \"Parent-child dimensions - \" & FormatNumber(count,0) & \" rows processed\"");
      lines.Add(u"\t\tEnd If");
      lines.Add(u"\t\tcount = count + 1");
      AppendLoopTail(lines, query_idx, source, has_statement);
    }
  }

  for (int dimension_idx = 0; dimension_idx < m_doc.m_arrDimensions.GetSize(); ++dimension_idx) {
    if (m_doc.m_arrDimensions[dimension_idx]->m_nType != kDimensionParentChild) continue;
    // The provider reads the data file while the temporary cube is built, so the file must be
    // complete and closed first.
    lines.Add(u"oData" + ParentChildSuffix(dimension_idx) + u".Close");
    AppendParentChildCube(lines, dimension_idx);
  }
  lines.Add(u"Wscript.Echo \"Parent-child dimensions - \" & FormatNumber(count,0) & \" rows processed\"");
}

// Uses the first level only; its properties supply the key and the parent. The clauses of the
// temporary cube are put together here, while the main cube's clauses are gathered by the script
// as it walks the result. A dimension without levels gets no cube and no dictionary, and
// AppendRowValues skips it likewise.
void CCubeScriptGenerator::AppendParentChildCube(CStringArray& lines, int dimension_idx) {
  const CDimension& dimension = *m_doc.m_arrDimensions[dimension_idx];
  if (dimension.m_arrLevels.IsEmpty()) return;
  const CLevel& level = *dimension.m_arrLevels[0];
  const CString p = ParentChildSuffix(dimension_idx);
  const CString level_name = InBrackets(level.m_strName);
  const CString level_column = InLiteral(DataColumnName(u"C_" + level.m_strName + u"_name"));
  const CString level_column_bracketed = InBrackets(DataColumnName(u"C_" + level.m_strName + u"_name"));

  CString create = u"DIMENSION [DIMPC] DIMENSION_STRUCTURE PARENT_CHILD";
  if (dimension.m_nMembersWithSameName) create += u" OPTIONS(ALLOWSIBLINGSWITHSAMENAME)";
  create += u" MEMBERS_WITH_DATA_IF NON_LEAF_MEMBERS_HIDDEN,LEVEL " + level_name + u" ";
  CString insert = u"[DIMPC].NAME";
  CString select = u"Cube." + level_column_bracketed;
  // The column order must match what AppendDimensionValues writes: the level first, then its
  // properties in turn. Col1 is therefore the level, and property 0 becomes Col2 with a name that
  // starts with "C_0_".
  CStringArray columns;
  columns.Add(u"Col1=\"\"" + level_column + u"\"\" " + level.GetValueTypeName(true));
  for (int property_idx = 0; property_idx < level.m_arrProperties.GetSize(); ++property_idx) {
    const CLevelProperty& property = *level.m_arrProperties[property_idx];
    // Key and parent get no PROPERTY clause, but they are still inserted, selected and described
    // like the others, because the hierarchy is built from them.
    if (!property.IsKeyOrParent()) create += u",PROPERTY " + InBrackets(property.m_strName) + u" TYPE Regular ";
    insert += u",[DIMPC]." + InBrackets(property.m_strName);
    CString column;
    column.Format(u"C_%d_%s", property_idx, DataColumnName(property.m_strName));
    select += u",Cube." + InBrackets(column);
    CString description;
    description.Format(u"Col%d =\"\"", property_idx + 2);
    columns.Add(description + InLiteral(column) + u"\"\" " + property.GetValueTypeName(true));
  }
  create +=
      u" ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING,MEASURE [MEASUREPC] FUNCTION COUNT TYPE DBTYPE_I4";
  // The only measure is a count, so it is fed the level's column a second time and needs no column
  // of its own.
  insert += u",[MEASURES].MEASUREPC";
  select += u",Cube." + level_column_bracketed;
  const CString data_file = u"cube" + p + u".txt";
  const CString connection =
      CubeConnection(u"\" & mydatapath & \"cube" + p + u".cub", u"[cube" + p + u"]", create, insert, select, data_file);

  m_declarations.Declare(lines, {u"schema" + p});  // a text-file pre-pass may have declared it
  AppendDataFileSchema(lines, u"schema" + p, data_file);
  // The doubled quotes in each column text become single ones when the script runs. These lines
  // have to follow the section head written just above and come before the Close.
  for (const CString& column : columns) lines.Add(u"schema" + p + u".WriteLine \"" + column + u"\"");
  lines.Add(u"schema" + p + u".Close");
  lines.Add(u"Set dico" + p + u" = CreateObject(\"Scripting.dictionary\")");
  // These texts must start empty: the walk puts a separator before a new piece only when the text
  // already holds something.
  for (const char16_t* stem : {u"createCube", u"insertInto", u"select", u"col", u"blank"}) {
    m_declarations.Declare(lines, {CString(stem) + p});
    lines.Add(CString(stem) + p + u"=\"\"");
  }
  lines.Add(u"Set cnCube" + p + u" = CreateObject(\"ADODB.Connection\")");
  // Opening the connection builds the temporary cube, so it comes after both the data file and
  // schema.ini are closed and before the catalog is attached.
  lines.Add(u"cnCube" + p + u".Open " + connection);
  lines.Add(u"Set cat" + p + u" = CreateObject(\"ADOMD.Catalog\")");
  lines.Add(u"Set cat" + p + u".ActiveConnection = cnCube" + p);

  const CString dim = InBrackets(dimension.m_strCubeName);
  // Level names of the pre-pass cube, bracketed at run time.
  const CString level_in_brackets = u"[\" & Replace(level.Name,\"]\",\"]]\") & \"]";
  // The dimension number goes into the column names, so equal level names in two parent-child
  // dimensions still give different columns.
  CString d;
  d.Format(u"%d", dimension_idx);
  const CString option = WalkSortOption(level);
  const CString t1 = level.GetValueTypeName(true);
  const CString t2 = level.GetKeyValueTypeName(true);
  // The depth of the hierarchy is known only once the temporary cube exists, so the script
  // collects the clauses at run time. Insert, select, col and blank all grow by name then key and
  // must stay in step: three levels give three LEVEL clauses, six columns and six empty fields.
  // The second level loop leaves after its first pass, so BrowseMembers starts from the top
  // members only.
  const CString walk[] = {
      u"For Each cubedef In cat" + p + u".CubeDefs",
      u"  For Each dimension In cubedef.Dimensions",
      u"    If dimension.Name=\"DIMPC\" Then",
      u"      For Each hierarchy In dimension.Hierarchies",
      u"        For Each level In hierarchy.Levels",
      u"          createCube" + p + u" = createCube" + p + u" & \", LEVEL" + level_in_brackets + u" " + option +
          u" HIDE_MEMBER_IF BLANK_NAME\"",
      u"          If insertInto" + p + u"<>\"\" Then",
      u"            insertInto" + p + u"=insertInto" + p + u" & \",\"",
      u"          End If",
      u"          insertInto" + p + u" = insertInto" + p + u" & \"" + dim + u"." + level_in_brackets + u".NAME\"",
      u"          insertInto" + p + u" = insertInto" + p + u" & \", " + dim + u"." + level_in_brackets + u".KEY\"",
      u"          If select" + p + u"<>\"\" Then",
      u"            select" + p + u"=select" + p + u" & \",\"",
      u"          End If",
      u"          select" + p + u" = select" + p + u" & \"Cube.[C" + d + u"_\" & Replace(level.Name,\"]\",\"]]\") & \"_NAME]\"",
      u"          select" + p + u" = select" + p + u" & \",Cube.[C" + d + u"_\" & Replace(level.Name,\"]\",\"]]\") & \"_KEY]\"",
      u"          If col" + p + u"<>\"\" Then",
      u"            col" + p + u"=col" + p + u" & vbcrlf",
      u"          End If",
      u"          col" + p + u" = col" + p + u" & \"\"\"C" + d + u"_\" & level.Name & \"_NAME\"\" " + t1 + u"\" & vbcrlf",
      u"          col" + p + u" = col" + p + u" & \"\"\"C" + d + u"_\" & level.Name & \"_KEY\"\" " + t2 + u"\"",
      // Two empty fields per level: what a row writes when its key is not a member.
      u"          blank" + p + u" = blank" + p + u" & \"\"\"\"\";\"\"\"\";\"",
      u"        Next",
      u"        For Each level In hierarchy.Levels",
      u"          For Each m In level.Members",
      u"            BrowseMembers m,hierarchy.Levels.Count-1,\"\",dico" + p,
      u"          Next",
      u"          Exit For",
      u"        Next",
      u"      Next",
      u"    End If",
      u"  Next",
      u"Next",
  };
  for (const CString& line : walk) lines.Add(line);
}
