#pragma once
// Shared by the spreadsheet tests: temporary folders, the script host as a program, and
// reading a written .xlsx back with libzip and pugixml.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace spreadsheet_test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

struct HostRun {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};

// Runs bin/<program> with the arguments, no DISPLAY, and its data and settings under `home`.
// `environment` adds to or overrides those.
HostRun RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& home,
                   const std::vector<std::pair<std::string, std::string>>& environment = {});

// Every entry of a zip package, by name.
std::map<std::string, std::string> ZipEntries(const std::string& path);
// Replaces the bytes of one entry of a zip package.
void ReplaceZipEntry(const std::string& path, const std::string& name, const std::string& bytes);

// The cells of a worksheet by name ("A1" -> text of the value; numbers as written in the
// XML), shared and inline strings resolved.
std::map<std::string, std::string> SheetCells(const std::string& xlsx, const std::string& sheet);
// The same, each text exactly as the cell holds it (unpaired surrogates included).
std::map<std::string, std::u16string> SheetTexts(const std::string& xlsx, const std::string& sheet);
// The part of a worksheet by its name ("xl/worksheets/sheet1.xml"), or "".
std::string SheetPartName(const std::string& xlsx, const std::string& sheet);
// The sheet names in workbook order with their state ("visible", "hidden").
std::vector<std::pair<std::string, std::string>> SheetStates(const std::string& xlsx);
// The XML parts of a package that python's expat (the parser openpyxl reads with) refuses, each
// with its message; empty when every part is well-formed XML 1.0.
std::string PartsNotWellFormed(const std::string& xlsx);
// The XML of the first chart part.
std::string FirstChartXml(const std::string& xlsx);

// The one workbook_*.xlsx a visible application left in <home>/data/Pelmaris/Temp, or "".
std::string DisplayedWorkbook(const std::string& home);

}  // namespace spreadsheet_test
