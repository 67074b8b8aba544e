#include "designer/cube_build/CubeScriptGenerator.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "designer/cube_build/ScriptText.h"
#include "designer/model/AppServices.h"
#include "designer/model/ScriptLibrary.h"
#include "platform/core/split_array.h"
#include "platform/core/exceptions.h"
#include "platform/core/profile.h"
#include "platform/core/ui_services.h"

namespace {

// The system's computer name is at most 15 characters.
constexpr int kComputerNameLength = 15;
// The error a missing embedded resource reports.
constexpr int kResourceNotFound = 1813;

CString OsVersionLine() {
  int major = 0;
  int minor = 0;
  utsname name{};
  if (uname(&name) == 0) std::sscanf(name.release, "%d.%d", &major, &minor);
  CString line;
  line.Format(u"'OS %d-%d", major, minor);
  return line;
}

CString ComputerName() {
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) != 0) return {};
  return CString(host).Left(kComputerNameLength);
}

// Calls visit(query_idx, table_idx, field_idx, field) for every transformed field.
template <class Visit>
void ForEachTransformedField(const CTarnwickDoc& doc, Visit visit) {
  for (int query_idx = 0; query_idx < doc.m_arrQueries.GetSize(); ++query_idx) {
    const CQuery& query = *doc.m_arrQueries[query_idx];
    for (int table_idx = 0; table_idx < query.m_arrTables.GetSize(); ++table_idx) {
      const CTable& table = *query.m_arrTables[table_idx];
      for (int field_idx = 0; field_idx < table.m_arrFields.GetSize(); ++field_idx) {
        const CField& field = *table.m_arrFields[field_idx];
        if (field.IsTransformed()) visit(query_idx, table_idx, field_idx, query, field);
      }
    }
  }
}

}  // namespace

CString RowLengthLimitText() {
  CString text;
  text.Format(u"%d", kRowLengthLimit);
  return text;
}

CString ParentChildSuffix(int dimension_idx) {
  CString suffix;
  suffix.Format(u"_pc_%d", dimension_idx);
  return suffix;
}

CCubeScriptGenerator::CCubeScriptGenerator(CTarnwickDoc& doc, const CString& folder, bool preview)
    : m_doc(doc), m_strFolder(folder), m_bPreview(preview) {}

CStringArray CCubeScriptGenerator::Generate() {
  m_doc.SortDimensions();
  m_doc.SortMeasures();
  for (const auto& dimension : m_doc.m_arrDimensions) dimension->m_strCubeName = dimension->m_strName;
  for (const auto& measure : m_doc.m_arrMeasures) measure->m_strCubeName = measure->m_strName;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  m_strSqlText.Empty();
  m_declarations = CScriptDeclarations();

  CStringArray routines;
  AppendRoutines(routines);

  CStringArray lines;
  if (!m_bPreview) AppendHeader(lines);
  m_declarations.Declare(lines, {u"oWshShell", u"fso", u"myfolder", u"oCube", u"oFind"});
  lines.Add(u"Set oWshShell = CreateObject(\"WScript.Shell\")");
  lines.Add(u"Set fso = CreateObject(\"scripting.filesystemobject\")");
  lines.Add(u"");
  // The old cube stays until the engine replaces it with a complete new one, so a failed or
  // cancelled build keeps it.
  if (!m_bPreview) {
    lines.Add(u"WScript.Echo \"Generating cube...\"");
    lines.Add(u"");
  }
  m_declarations.Declare(lines, {u"mydatapath"});
  lines.Add(u"mydatapath= \"" + InLiteral(m_strFolder) + u"/\"");
  AppendTransformationDeclarations(lines);
  m_declarations.Declare(lines, {u"oData"});
  lines.Add(u"Set oData = fso.CreateTextFile(mydatapath & \"cube.txt\",True,True)");
  m_declarations.Declare(lines, {u"count", u"rowLength"});
  lines.Add(u"count=0");
  lines.Add(u"rowLength=0");
  if (!m_bPreview) AppendParentChildPrepass(lines);

  const CubeDefinition definition = BuildCubeDefinition();
  AppendQueries(lines, definition);
  AppendCube(lines, definition);
  for (const CString& line : routines) lines.Add(line);
  AppendTransformationFunctions(lines);
  AppendLibrary(lines);
  return lines;
}

void CCubeScriptGenerator::AppendHeader(CStringArray& lines) const {
  CString line;
  line.Format(u"'Excel %d", GetExcelVersion());
  lines.Add(line);
  lines.Add(u"'Pelmaris " + GetProductVersion());
  lines.Add(OsVersionLine());
  lines.Add(u"'computername: " + InComment(ComputerName()));
  line.Format(u"'Nb Excel: %d", pelmaris::core::GetProfileInt(u"OpenCube", u"Excel", 0));
  lines.Add(line);
  line.Format(u"'Nb Reader: %d", pelmaris::core::GetProfileInt(u"OpenCube", u"Reader", 0));
  lines.Add(line);
  lines.Add(u"");
}

// Only transformed fields that an expression of a dimension or stored measure uses declare
// their objects; all of them get their functions at the end.
void CCubeScriptGenerator::AppendTransformationDeclarations(CStringArray& lines) const {
  ForEachTransformedField(m_doc, [&](int query_idx, int table_idx, int field_idx, const CQuery& query,
                                     const CField& field) {
    if (!m_doc.IsReferencedInQuery(&query, FieldReferenceText(field), nullptr)) return;
    field.AppendTransformationDeclarations(lines, TransformationKey(query_idx, table_idx, field_idx), -1);
  });
}

void CCubeScriptGenerator::AppendTransformationFunctions(CStringArray& lines) const {
  ForEachTransformedField(m_doc, [&](int query_idx, int table_idx, int field_idx, const CQuery&, const CField& field) {
    field.AppendTransformationFunctions(lines, TransformationKey(query_idx, table_idx, field_idx), -1);
  });
}

void CCubeScriptGenerator::AppendRoutines(CStringArray& lines) const {
  // What a row has written so far counts against one bound, checked once the row is written:
  // an expression that yields megabytes per row would otherwise fill the disk before anyone
  // sees the build. Only texts count; a number or a date is a few characters.
  lines.Add(u"Sub WriteField(data,obj)");
  if (m_bPreview) {
    lines.Add(u"\tIf VarType(data) = 8 Then rowLength = rowLength + Len(data)");
    // Values come from the data source: markup in them is shown, not interpreted.
    lines.Add(u"\tobj.Write \"<td bgcolor=\"\"lightgreen\"\">\"");
    // Quotes are doubled only for the build's data file; a cell shows the value itself.
    lines.Add(u"\tobj.Write Replace(Replace(Replace(data,\"&\",\"&amp;\"),\"<\",\"&lt;\"),\">\",\"&gt;\")");
    lines.Add(u"\tobj.Write \"</td>\"");
  } else {
    lines.Add(u"\tobj.Write \"\"\"\"");
    // A text is written as it is, a Double (the usual number) as its text, which holds no
    // quotation mark; anything else in the data file's own form.
    lines.Add(u"\tSelect Case VarType(data)");
    lines.Add(u"\tCase 8");
    lines.Add(u"\t\trowLength = rowLength + Len(data)");
    lines.Add(u"\t\tobj.Write Replace(data,\"\"\"\",\"\"\"\"\"\")");
    lines.Add(u"\tCase 5");
    lines.Add(u"\t\tobj.Write RoundTripText(data)");
    lines.Add(u"\tCase Else");
    lines.Add(u"\t\tobj.Write Replace(DataText(data),\"\"\"\",\"\"\"\"\"\")");
    lines.Add(u"\tEnd Select");
    lines.Add(u"\tobj.Write \"\"\";\"");
  }
  lines.Add(u"End Sub");
  // Every value of the cube's connection goes through this: names, paths and the data folder
  // may hold ";", "=" or quotes, which would otherwise split the value into keys.
  lines.Add(u"Function ConnectionValue(text)");
  lines.Add(u"\tConnectionValue = \"\"\"\" & Replace(text,\"\"\"\",\"\"\"\"\"\") & \"\"\"\"");
  lines.Add(u"End Function");
  for (const char16_t* line : {
           u"Sub BrowseMembers(mymember,remaining,parentstring,mydictionary)",
           u"  Dim strRemaining",
           u"  strRemaining=\"\"",
           u"  For i=1 To remaining",
           u"    strRemaining=strRemaining & \";\"\"\"\";\"\"\"\"\"",
           u"  Next",
           u"    strRemaining=strRemaining & \";\"",
           u"  mykey = mymember.Properties(\"MEMBER_KEY\")",
           u"  mykey = DataText(mykey)",
           u"  newstring = parentstring & \"\"\"\" & Replace(mymember.Name,\"\"\"\",\"\"\"\"\"\") & \"\"\";\"\"\"  & "
           u"Replace(mykey,\"\"\"\",\"\"\"\"\"\") & \"\"\"\"",
           u"  mydictionary.Add mykey,newstring & strRemaining",
           u"  For Each child In mymember.Children",
           u"    BrowseMembers child,remaining-1,newstring & \";\",mydictionary",
           u"  Next",
           u"End Sub",
       }) {
    lines.Add(line);
  }
}

void CCubeScriptGenerator::AppendLibrary(CStringArray& lines) const {
  const CString library = LoadScriptLibrary();
  if (library.IsEmpty()) {
    CString message;
    message.Format(u"LoadResource failed (error %d)", kResourceNotFound);
    AfxMessageBox(message, MB_OK);
    AfxThrowUserException();
  }
  for (const CString& line : CSplitArray(library)) lines.Add(line);
}

void CCubeScriptGenerator::AppendCube(CStringArray& lines, const CubeDefinition& definition) {
  m_declarations.Declare(lines, {u"schema"});
  for (const CString& line : definition.schema) lines.Add(line);
  lines.Add(u"If count>0 Then");
  lines.Add(u"\tWScript.Echo FormatNumber(count,0) & \" rows added. Compacting cube...\"");
  lines.Add(u"\tSet cnCube = CreateObject(\"ADODB.Connection\")");
  lines.Add(u"\tcnCube.Open " + definition.connection);
  lines.Add(u"Else");
  lines.Add(u"\tWScript.Echo \"Error : Cube is empty.\"");
  // An empty cube is not a success for whoever runs the build unattended.
  lines.Add(u"\tWScript.Quit 103");
  lines.Add(u"End if");
  lines.Add(u"");
  lines.Add(u"WScript.Quit 102");
}
