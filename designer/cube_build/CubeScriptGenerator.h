#pragma once
// The text of the cube script: it extracts the rows of every query into cube.txt, flattens
// parent-child dimensions through temporary cubes, describes cube.txt in schema.ini and
// builds the cube file by opening the OLAP provider with CREATE CUBE and INSERT INTO. In
// preview mode it writes the first rows of one query as an HTML table and quits.
#include "designer/model/ScriptDeclarations.h"
#include "designer/model/TarnwickDoc.h"

class CCubeScriptGenerator {
 public:
  // folder: the work folder without a trailing "/".
  CCubeScriptGenerator(CTarnwickDoc& doc, const CString& folder, bool preview);

  // The script's lines. Sorts the document's dimensions and measures in place and sets their
  // names in the cube. Throws CUserException when a query's statement is refused.
  CStringArray Generate();
  // The standard-join statement of every query that has one, separated by two line feeds.
  const CString& GetSqlText() const { return m_strSqlText; }

 private:
  struct CubeDefinition {
    CString connection;     // the script expression after cnCube.Open
    CStringArray schema;    // lines that write the schema.ini section of cube.txt
    CString dimension_row;  // preview header cells
    CString level_row;
  };
  struct Source {
    CString suffix;     // of the source variables: "_0" or "_pc_0"
    CString recordset;  // the recordset variable
    bool declare = true;
  };

  void AppendHeader(CStringArray& lines) const;
  void AppendTransformationDeclarations(CStringArray& lines) const;
  void AppendRoutines(CStringArray& lines) const;
  void AppendTransformationFunctions(CStringArray& lines) const;
  void AppendLibrary(CStringArray& lines) const;
  void AppendCube(CStringArray& lines, const CubeDefinition& definition);

  // Cube definition and data-file layout.
  CubeDefinition BuildCubeDefinition() const;
  void AppendDimensionClause(CubeDefinition& definition, int dimension_idx, CString& create, CString& insert,
                             CString& select) const;
  // Creates schema.ini in the work folder as the script object variable and writes the head of
  // data_file's section; the column lines follow. The caller declares the variable.
  static void AppendDataFileSchema(CStringArray& lines, const CString& variable, const CString& data_file);
  // The script expression of the connection that builds cube_name (bracketed) from a data file
  // in the work folder: CREATE CUBE with the clauses of create, INSERT INTO its columns of
  // insert from the data file's columns of select. The pieces are literal text and may
  // splice script variables; every value is quoted when the script runs.
  static CString CubeConnection(const CString& data_source, const CString& cube_name, const CString& create,
                                const CString& insert, const CString& select, const CString& data_file);

  // Rows of the queries.
  void AppendQueries(CStringArray& lines, const CubeDefinition& definition);
  void AppendQueryRows(CStringArray& lines, int query_idx, const CubeDefinition& definition);
  // Opens the source, runs the statements, starts the row loop. False when there is no
  // statement (the loop is written but never runs).
  bool AppendSourceAndLoopHead(CStringArray& lines, int query_idx, const Source& source, const CDimension* dimension,
                               bool quiet, bool keep_sql);
  void AppendTransformedValues(CStringArray& lines, int query_idx, const CString& recordset,
                               const CDimension* dimension) const;
  void AppendRowValues(CStringArray& lines, int query_idx, const CString& recordset) const;
  // Every level and property expression of dimension, each written to stream.
  void AppendDimensionValues(CStringArray& lines, int query_idx, const CDimension& dimension, const CString& recordset,
                             const CString& stream) const;
  void AppendLoopTail(CStringArray& lines, int query_idx, const Source& source, bool has_statement) const;
  // Ends the script with an error when the row just written outgrew the bound.
  void AppendRowLengthCheck(CStringArray& lines, int query_idx) const;
  void AppendNumberChecks(CStringArray& lines, int query_idx, const CString& recordset) const;

  // Parent-child dimensions.
  void AppendParentChildPrepass(CStringArray& lines);
  void AppendParentChildCube(CStringArray& lines, int dimension_idx);

  CTarnwickDoc& m_doc;
  CString m_strFolder;
  bool m_bPreview;
  CString m_strSqlText;
  CScriptDeclarations m_declarations;  // of the script's top level
};

// Column names of cube.txt, ready for a script literal.
CString LevelColumnName(int dimension_idx, int level_idx, const CLevel& level);
CString PropertyColumnName(int dimension_idx, int level_idx, int property_idx, const CLevelProperty& property);
CString MeasureColumnName(int measure_number, const CMeasure& measure);
// The cube's number format for a measure's format text ("#!#" decimals "#" and "y" for
// thousands separators); "#,##0.00" for any other text.
CString CubeNumberFormat(const CString& format_text);
// The characters one row of a data file may hold, and the same as script text.
inline constexpr int kRowLengthLimit = 1 << 20;
CString RowLengthLimitText();
// The suffix "_pc_%d" of a parent-child dimension's script variables and files.
CString ParentChildSuffix(int dimension_idx);
