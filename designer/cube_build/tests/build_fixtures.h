/*
 * Assembles small CTarnwickDoc projects in memory and runs scripts in a folder that removes
 * itself. The Add functions create an object, fill it, move it into the array of its owner and
 * return a plain pointer to it, so the document owns the whole tree and the pointers are good
 * while it lives. A project is built from the outside in: query, table and fields first, then
 * dimensions, levels and measures, whose expressions name fields through the text that Ref
 * returns. The file helpers work on raw bytes, so that a test sees exactly what was written.
 */
#pragma once
// Small cube projects built in code for the build tests, and a temporary folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "designer/model/Criteria.h"
#include "designer/model/TarnwickDoc.h"
#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/tests/comma_locale.h"

// gtest shows texts as UTF-8.
inline void PrintTo(const CString& text, std::ostream* out) { *out << '"' << text.ToUtf8() << '"'; }

// Owns one folder on disk for the lifetime of the object. Declare it before anything that still
// uses its files, since the folder goes when the object does.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/pelmaris-build-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  // Removes the folder with whatever a test or a child process left in it, subfolders included.
  ~TempFolder() { std::filesystem::remove_all(path_); }
  // A copy would name the same folder, and the first destructor to run would delete it under the
  // other object.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  CString Str() const { return CString(path_.string()); }
  // Joins the name to the folder and creates nothing. The name may hold a subfolder, as in
  // "missing/cube.vbs", which a test uses to get a path whose folder does not exist.
  CString File(const std::string& name) const { return CString((path_ / name).string()); }

 private:
  std::filesystem::path path_;
};

// Returns the content without converting encoding or line ends. A file that cannot be opened gives
// an empty string, the same result as an empty file.
inline std::string ReadBytes(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const CString& path, const std::string& bytes) {
  // Opening this way truncates an older file. The stream is a temporary, so it is flushed and
  // closed at the end of the statement, before a child process can be started on the file.
  std::ofstream(path.ToUtf8(), std::ios::binary) << bytes;
}

// LOCPATH, LC_ALL and LANG of a child process in de_DE.UTF-8, compiled into the folder, so the
// machine need not have it; empty when it cannot be compiled.
inline std::vector<std::pair<CString, CString>> GermanLocale(const TempFolder& folder) {
  const std::filesystem::path locales = folder.Path() / "locales";
  if (!pelmaris::testing::CompileGermanLocale(locales)) return {};
  // LOCPATH makes the C library look for the locale in this folder, and LC_ALL outranks the single
  // LC_ variables that the child may inherit.
  return {{u"LOCPATH", CString(locales.string())}, {u"LC_ALL", u"de_DE.UTF-8"}, {u"LANG", u"de_DE.UTF-8"}};
}

// PELMARIS_BIN_DIR must be defined by the build as a string literal: the folder that holds the
// script host.
inline CString ScriptHost() { return CString(PELMARIS_BIN_DIR) + u"/cscript"; }

// Runs a script (8-bit text); its exit code and what it printed.
inline std::pair<int, std::string> RunScript(const TempFolder& folder, const std::string& text) {
  // The file names are fixed, so a second run in the same folder replaces the script of the first.
  WriteBytes(folder.File("probe.vbs"), text);
  pelmaris::core::Process host;
  pelmaris::core::ProcessOptions options;
  options.argv = {ScriptHost(), u"/nologo", folder.File("probe.vbs")};
  options.stdout_file = folder.File("probe.out");
  // Error output joins the printed text in probe.out, so a script error shows up in the returned
  // string.
  options.stderr_to_stdout = true;
  // A host that cannot be started gives -1 and no text.
  if (!host.Start(options)) return {-1, {}};
  // The output file is read after the wait, when the host can write no more to it.
  const int exit_code = host.Wait();
  return {exit_code, ReadBytes(folder.File("probe.out"))};
}

inline CQuery* AddQuery(CTarnwickDoc& doc, const CString& name) {
  auto query = std::make_unique<CQuery>(&doc, true);
  query->m_strName = name;
  // Add returns the index of the new element, which is used to get the pointer back after
  // ownership has moved into the array.
  return doc.m_arrQueries[doc.m_arrQueries.Add(std::move(query))];
}

// A database table (style brackets unless said) with plain text fields.
inline CTable* AddTable(CQuery& query, const CString& name, int quote_style = 2,
                        int source_kind = kSourceDatabase) {
  auto table = std::make_unique<CTable>();
  // Display name and source name are the same here, so the {table} part of a reference and the
  // table name in the SELECT read alike.
  table->m_strDisplayName = name;
  table->m_strSourceName = name;
  table->m_nQuoteStyle = static_cast<uint16_t>(quote_style);
  table->m_nSourceKind = source_kind;
  table->m_strConnectionString = u"Provider=MSDASQL;DSN=test";
  return query.m_arrTables[query.AddTable(std::move(table))];
}

// A delimited text-file table over the files, names in the first line, linked as the import
// wizard links one.
inline CTable* AddTextTable(CQuery& query, const CString& name, const std::vector<CString>& files,
                            const CString& delimiter) {
  CTable* table = AddTable(query, name, 2, kSourceTextFiles);
  // The text is already in the form it has inside a script literal. In the three quotation marks
  // the first two stand for one mark and the third closes the literal; ###PATH### is where the
  // generator puts its path variable, and the next three marks open the literal again.
  table->m_strConnectionString =
      u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + ###PATH### + \"\"\";Extended Properties=text;";
  for (const CString& file : files) table->m_arrSourceFiles.Add(file);
  table->m_nTextFormat = 1;
  table->m_strFieldDelimiter = delimiter;
  table->m_nColumnNamesInFirstLine = 1;
  return table;
}

inline CField* AddField(CTable& table, const CString& name, int32_t data_type = kAdVarChar) {
  auto field = std::make_unique<CField>(name, data_type, CString(), &table);
  // Taken before the field is added, so the position equals the index it will get: 0 for the first
  // field, 1 for the second.
  field->m_nPosition = table.m_arrFields.GetSize();
  return table.m_arrFields[table.AddField(std::move(field))];
}

// A filter criterion on the field, in the group (criteria of one group are joined by AND).
inline CCriteria* AddCriterion(CQuery& query, CField* field, const CString& op, const CString& value, int group = 1) {
  auto criterion = std::make_unique<CCriteria>();
  // The criterion borrows the field, which stays owned by its table.
  criterion->m_pField = field;
  criterion->m_strOperator = op;
  criterion->m_strValue = value;
  criterion->m_nGroup = group;
  return query.m_criterias[query.m_criterias.Add(std::move(criterion))];
}

// Joins two fields that already belong to tables of the query; join_type is stored unchanged.
inline CRelation* Relate(CQuery& query, CField* first, CField* second, int join_type) {
  auto relation = std::make_unique<CRelation>(first, second);
  relation->m_nJoinType = join_type;
  return query.m_arrRelations[query.AddRelation(std::move(relation))];
}

// Builds the reference used in expressions: field Units of table Sales gives {Sales}.{Units}. The
// field needs its table pointer, which AddField sets through the constructor.
inline CString Ref(const CField* field) {
  return u"{" + field->m_pTable->m_strDisplayName + u"}.{" + field->m_strName + u"}";
}

// Keep the returned pointer and not the index: generating a script sorts the document's
// dimensions.
inline CDimension* AddDimension(CTarnwickDoc& doc, const CString& name, int type = kDimensionStandard) {
  return doc.m_arrDimensions[doc.m_arrDimensions.Add(std::make_unique<CDimension>(&doc, name, type))];
}

// A level whose expression for query is expression.
inline CLevel* AddLevel(CDimension& dimension, const CString& name, const CQuery* query, const CString& expression,
                        int value_type = kTypeClassText, const CString& level_type = u"REGULAR") {
  auto level = std::make_unique<CLevel>(&dimension, name, level_type);
  level->m_nValueType = value_type;
  // Expressions are stored per query under the query's identifier. With a null query the level
  // starts without one, and a test can set a different expression for each query later.
  if (query) level->SetExpression(query->GetIdentifier(), expression);
  return dimension.m_arrLevels[dimension.AddLevel(std::move(level))];
}

// Without a query the property is only named, and its expression can be set per query afterwards,
// as for the key and parent of a parent-child level.
inline CLevelProperty* AddProperty(CLevel& level, const CString& name, const CQuery* query = nullptr,
                                   const CString& expression = {}) {
  auto property = std::make_unique<CLevelProperty>(&level, name);
  if (query) property->SetExpression(query->GetIdentifier(), expression);
  return level.m_arrProperties[level.AddProperty(std::move(property))];
}

// Adds a stored measure, whose expression is kept under the query's identifier as for a level.
inline CMeasure* AddMeasure(CTarnwickDoc& doc, const CString& name, const CString& aggregate, const CQuery* query,
                            const CString& expression) {
  auto measure = std::make_unique<CMeasure>(kMeasureStored, &doc, name);
  measure->m_strAggregate = aggregate;
  measure->m_nShowAggregate = 0;
  if (query) measure->SetExpression(query->GetIdentifier(), expression);
  return doc.m_arrMeasures[doc.m_arrMeasures.Add(std::move(measure))];
}

// A calculated member shares the measure array with stored measures, but its formula is kept under
// one fixed key, since it refers to measures and not to the fields of a query.
inline CMeasure* AddCalculatedMember(CTarnwickDoc& doc, const CString& name, const CString& formula) {
  auto measure = std::make_unique<CMeasure>(kMeasureCalculated, &doc, name);
  measure->SetExpression(kCalculatedMemberKey, formula);
  return doc.m_arrMeasures[doc.m_arrMeasures.Add(std::move(measure))];
}
