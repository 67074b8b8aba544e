#pragma once
// An .xlsx package opened from disk: its sheets, its pivot table definitions, the rewriting of
// one pivot table's cells in its sheet, and saving with every other part kept byte for byte.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/script/spreadsheet/cube_pivot.h"
#include "platform/script/spreadsheet/workbook_model.h"

typedef struct zip zip_t;

namespace pugi {
class xml_document;
}

namespace pelmaris::spreadsheet {

// A package may expand to at most this much: more is a zip bomb, not a workbook.
inline constexpr std::uint64_t kMaxExpandedPackage = std::uint64_t{1} << 30;

struct PackageSheet {
  std::u16string name;
  std::string part;  // e.g. "xl/worksheets/sheet1.xml"
};

class XlsxPackage {
 public:
  // Throws core::DispatchError naming the file: missing, a legacy .xls, damaged, not a
  // workbook, or expanding beyond kMaxExpandedPackage.
  static std::unique_ptr<XlsxPackage> Open(const std::string& path);
  ~XlsxPackage();
  XlsxPackage(const XlsxPackage&) = delete;
  XlsxPackage& operator=(const XlsxPackage&) = delete;

  // The worksheets in workbook order, the definitions sheet left out.
  const std::vector<PackageSheet>& Sheets() const { return sheets_; }
  const std::vector<PivotDefinition>& Definitions() const { return definitions_; }
  bool Modified() const { return dirty_; }  // changed since opened or last saved

  // Replaces the cells the table covered (`old` extent) by the grid, on the table's sheet.
  // Cells outside both extents are not touched; new cells take the format of the cell in the
  // same column and role (header, data, total) the table had before.
  void WriteGrid(const PivotDefinition& old, const PivotGrid& grid);
  void SetDefinitions(std::vector<PivotDefinition> definitions);
  // Sets the number cells of a sheet, by cell name ("B2"), to these values, written as the
  // shortest text that reads back as each.
  void WriteNumbers(std::u16string_view sheet_name, const std::map<std::string, double>& numbers);

  // Writes the package to `path` through a temporary file renamed over it.
  void SaveAs(const std::string& path);

 private:
  explicit XlsxPackage(std::string path);
  void Load();
  std::string ReadPart(const std::string& part) const;
  pugi::xml_document& Document(const std::string& part);
  std::string SheetPart(std::u16string_view sheet_name) const;
  [[noreturn]] void FailRowOutside(const std::string& part) const;

  std::string path_;
  zip_t* archive_ = nullptr;
  std::vector<PackageSheet> sheets_;
  std::string definitions_part_;
  std::vector<PivotDefinition> definitions_;
  std::vector<std::u16string> shared_strings_;
  std::map<std::string, std::unique_ptr<pugi::xml_document>> documents_;
  std::set<std::string> changed_parts_;  // every part changed since opened
  bool dirty_ = false;
};

// Text as a cell stores it: every code unit XML 1.0 cannot hold (control characters, U+FFFE,
// U+FFFF, unpaired surrogates) as an _xHHHH_ escape, and a literal "_xHHHH_" protected by
// _x005F_; and back. Every cell text written goes through it.
std::u16string EncodeCellText(std::u16string_view text);
std::u16string DecodeCellText(std::u16string_view text);

}  // namespace pelmaris::spreadsheet
