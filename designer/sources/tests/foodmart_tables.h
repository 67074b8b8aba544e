/*
 * Loads the sample CSV files into a database over one connection, with column types derived from
 * their cells, and later checks that a cube built from the linked tables adds up. A test calls
 * these helpers in order: load the tables, queue the ticks before the link opens the chooser, add
 * the cube model, then check the totals. After the load the tables are known only by name, so the
 * lookup accepts the prefixes and endings a source may add. The totals go through a saved project,
 * the built cube file and a script that queries it.
 */
#pragma once
// The six FoodMart tables of the link tests: loaded with their primary and foreign keys into
// any SQL source, ticked in the chooser however the source names them, and a cube over them
// built by the unattended build and asked for its totals.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "designer/app/MyCommandLineInfo.h"
#include "designer/app/UnattendedBuild.h"
#include "designer/sources/TableODBCDlg.h"
#include "designer/sources/tests/sources_test_support.h"
#include "samples/foodmart/foodmart_project.h"

namespace foodmart_tables {

using pelmaris::core::GetHeadlessModalRunner;

inline CString FoodMartFolder() { return CString(PELMARIS_FOODMART_DIR); }

// Tables are created in this order, so a table has to come after those its foreign keys refer to:
// product_class before product, the sales last.
inline const char* const kTables[] = {"product_class", "product", "time_by_day", "store", "customer", "sales_fact_1997"};

struct ForeignKey {
  const char* table;
  const char* column;
  const char* target;
};
inline const ForeignKey kForeignKeys[] = {{"product", "product_class_id", "product_class"},
                                   {"sales_fact_1997", "product_id", "product"},
                                   {"sales_fact_1997", "time_id", "time_by_day"},
                                   {"sales_fact_1997", "store_id", "store"},
                                   {"sales_fact_1997", "customer_id", "customer"}};

// Commas inside quotes belong to the cell and a doubled quote there is one quote: a,"b,""c"""
// gives a and b,"c". The work goes line by line, so a cell cannot hold a line break.
inline std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t pos = 0; pos < line.size(); ++pos) {
    const char ch = line[pos];
    if (ch == '"' && quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
      cells.back() += '"';
      ++pos;
    } else if (ch == '"') {
      quoted = !quoted;
    } else if (ch == ',' && !quoted) {
      cells.emplace_back();
    } else if (ch != '\r') {
      cells.back() += ch;
    }
  }
  return cells;
}

struct CsvTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> types;  // integer, decimal(19,4) or text
};

inline CsvTable ReadCsv(const char* name) {
  CsvTable table;
  std::ifstream in((FoodMartFolder() + u"/").ToUtf8() + name + ".csv");
  std::string line;
  std::getline(in, line);
  table.columns = SplitCsvLine(line);
  while (std::getline(in, line)) {
    table.rows.push_back(SplitCsvLine(line));
    // Gives each row as many cells as there are columns, so the loops over columns can index it;
    // cells added here are empty and load as NULL.
    table.rows.back().resize(table.columns.size());
  }
  for (size_t col = 0; col < table.columns.size(); ++col) {
    bool integer = true;
    bool number = true;
    for (const auto& row : table.rows) {
      const std::string& cell = row[col];
      // Empty cells say nothing about the type; a column without any content stays integer.
      if (cell.empty()) continue;
      char* end = nullptr;
      const double value = std::strtod(cell.c_str(), &end);
      // Text left after the number makes the column text, as in 1997-01-01, where parsing stops at
      // the first dash.
      if (*end != '\0') number = integer = false;
      // The limit keeps whole numbers within a 32-bit integer, whose maximum is 2147483647;
      // 3000000000 makes the column decimal(19,4), as does 12.50.
      if (integer && (cell.find('.') != std::string::npos || std::abs(value) > 2e9)) integer = false;
    }
    table.types.push_back(integer ? "integer" : number ? "decimal(19,4)" : "text");
  }
  return table;
}

inline std::string Literal(const std::string& cell, const std::string& type) {
  // An empty cell is NULL in a text column too, not an empty string. In text a quote is doubled,
  // so O'Brien becomes 'O''Brien'.
  if (cell.empty()) return "NULL";
  if (type != "text") return cell;
  std::string quoted = "'";
  for (char ch : cell) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  return quoted + "'";
}

// The six tables with their keys (schema gives the prefix, empty for none), in batches.
inline void LoadFoodMart(const CString& connection_string, const std::string& schema) {
  Connection connection;
  connection.Open(connection_string);
  const std::string prefix = schema.empty() ? "" : schema + ".";
  if (!schema.empty()) connection.Execute(CString("CREATE SCHEMA " + schema));
  for (const char* name : kTables) {
    const CsvTable csv = ReadCsv(name);
    std::string create = "CREATE TABLE " + prefix + name + " (";
    for (size_t col = 0; col < csv.columns.size(); ++col) create += csv.columns[col] + " " + csv.types[col] + ", ";
    if (std::string(name) != "sales_fact_1997") {
      // The key is the table name with _id, such as store_id, except time_id for time_by_day. The
      // sales table gets no primary key.
      const std::string key = std::string(name) == "time_by_day" ? "time_id" : std::string(name) + "_id";
      create += "PRIMARY KEY (" + (std::string(name) == "product_class" ? std::string("product_class_id") : key) + "), ";
    }
    for (const ForeignKey& fk : kForeignKeys) {
      if (std::string(fk.table) != name) continue;
      create += std::string("FOREIGN KEY (") + fk.column + ") REFERENCES " + prefix + fk.target + " (" + fk.column + "), ";
    }
    // Each column and key was added with a comma and a blank after it; the last pair goes before
    // the closing bracket.
    create.resize(create.size() - 2);
    connection.Execute(CString(create + ")"));
    // Batches of at most 500 rows keep a statement short: 1200 rows go in as 500, 500 and 200.
    for (size_t first = 0; first < csv.rows.size(); first += 500) {
      std::string insert = "INSERT INTO " + prefix + name + " VALUES ";
      for (size_t row = first; row < std::min(csv.rows.size(), first + 500); ++row) {
        insert += row == first ? "(" : ", (";
        for (size_t col = 0; col < csv.columns.size(); ++col) {
          insert += (col ? "," : "") + Literal(csv.rows[row][col], csv.types[col]);
        }
        insert += ")";
      }
      connection.Execute(CString(insert));
    }
  }
}

// Whether a listed or display name is this FoodMart table, with or without schema or file
// extension.
inline bool Names(const CString& text, const char* name) {
  const CString wanted(name);
  // The dot is part of the comparison, so public.product fits product, but a name that merely ends
  // in the same letters does not.
  return text == wanted || text.Right(wanted.GetLength() + 1) == u"." + wanted || text == wanted + u".csv" ||
         text == wanted + u"#csv";
}

// Ticks the six FoodMart tables in the chooser, however the source names them.
inline void QueueTickFoodMart() {
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    for (auto& row : dynamic_cast<CTableODBCDlg&>(logic).m_rows) {
      row.checked = false;
      for (const char* name : kTables) row.checked = row.checked || Names(row.text, name);
    }
  });
}

inline CTable* FindTable(const CQuery& query, const char* name) {
  for (const auto& table : query.m_arrTables) {
    if (Names(table->m_strDisplayName, name)) return table.get();
  }
  ADD_FAILURE() << "no table " << name;
  return nullptr;
}

// Uses the display name, as with {public.store}.{store_country}, because it differs from source to
// source.
inline CString Ref(const CQuery& query, const char* table, const char16_t* column) {
  return u"{" + FindTable(query, table)->m_strDisplayName + u"}.{" + column + u"}";
}

// A level over every joined table and the two measures, through the model.
inline void AddCubeModel(CTarnwickDoc& doc, CQuery* query) {
  // Family and Brand lie in different tables, so this dimension needs the join from product to
  // product_class, and the measures need those from the sales table.
  CDimension* product = AddDimension(doc, u"Product");
  AddLevel(*product, u"Family", query, Ref(*query, "product_class", u"product_family"));
  AddLevel(*product, u"Brand", query, Ref(*query, "product", u"brand_name"));
  AddLevel(*AddDimension(doc, u"Year"), u"Year", query, Ref(*query, "time_by_day", u"the_year"));
  AddLevel(*AddDimension(doc, u"Store"), u"Country", query, Ref(*query, "store", u"store_country"));
  AddLevel(*AddDimension(doc, u"Customer"), u"Country", query, Ref(*query, "customer", u"country"));
  AddMeasure(doc, u"Unit Sales", u"Sum", query, Ref(*query, "sales_fact_1997", u"unit_sales"));
  AddMeasure(doc, u"Store Sales", u"Sum", query, Ref(*query, "sales_fact_1997", u"store_sales"));
}

// Saves, builds through the unattended build and asks the cube for its two totals (by
// default those of all FoodMart sales).
inline void ExpectFoodMartTotals(CTarnwickDoc& doc, const TempFolder& folder, const std::string& unit_sales = "266773",
                                 const std::string& store_sales = "565238.13") {
  // The name linked carries through: the build makes linked.cub from linked.cubproj, and the query
  // reads from [linked].
  const CString project = folder.File("linked.cubproj");
  SaveProjectFile(doc, project);
  CMyCommandLineInfo info;
  ParseCommandLine(info, {u"/build", project, u"/log:" + folder.File("run.log")});
  ASSERT_EQ(RunUnattendedBuild(info), 102) << ReadBytes(folder.File("run.log"));
  const auto [exit_code, totals] =
      RunScript(folder, "Set cn = CreateObject(\"ADODB.Connection\")\r\ncn.Open \"PROVIDER=MSOLAP.2; DATA SOURCE=" +
                            folder.File("linked.cub").ToUtf8() +
                            "\"\r\nSet cs = CreateObject(\"ADOMD.Cellset\")\r\n"
                            "cs.Open \"SELECT {[Measures].[Unit Sales], [Measures].[Store Sales]} ON COLUMNS FROM [linked]\", cn\r\n"
                            "WScript.Echo cs(0).Value\r\nWScript.Echo cs(1).Value\r\n");
  EXPECT_EQ(exit_code, 0) << totals;
  // Looks for the number inside the script's output, so surrounding text or line ends do not
  // matter.
  EXPECT_NE(totals.find(unit_sales), std::string::npos) << totals;
  EXPECT_NE(totals.find(store_sales), std::string::npos) << totals;
}

}  // namespace foodmart_tables
