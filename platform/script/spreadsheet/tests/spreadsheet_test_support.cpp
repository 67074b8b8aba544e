/*
 * Reads workbooks back from disk for the tests, and gives them folders, files and program runs to
 * work with. The readers of sheets, states and charts start from ZipEntries, which loads a whole
 * package into memory, and look up parts in that map. A sheet is found by its visible name through
 * the workbook's relationships, then its cells are resolved to text, first as UTF-16 and on
 * request as UTF-8. Nothing is cached between calls, so a test that changes a package sees the
 * change at its next read.
 */
#include "platform/script/spreadsheet/tests/spreadsheet_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "platform/core/process.h"
#include "platform/script/spreadsheet/xlsx_package.h"
#include "platform/core/text_codec.h"

namespace spreadsheet_test {

TempFolder::TempFolder() {
  // mkdtemp writes the generated name over the X characters, so this must be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/pelmaris-sheet-XXXXXX";
  path_ = ::mkdtemp(pattern);
}

// Deletes the folder with everything in it, so paths from File() are of no use once the object is
// gone.
TempFolder::~TempFolder() { std::filesystem::remove_all(path_); }

// Binary mode keeps packages byte for byte. A file that cannot be opened reads as an empty string,
// the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces any earlier content. The stream is closed on return, so the bytes can be read by
// another program right after the call.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// If the program cannot be started, the result keeps its defaults: exit code -1 and no output. The
// output goes through a file in home named after the program, so two runs of one program at the
// same time need different homes.
HostRun RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& home,
                   const std::vector<std::pair<std::string, std::string>>& environment) {
  pelmaris::core::ProcessOptions options;
  options.argv = {CString((std::string(PELMARIS_BIN_DIR) + "/" + program).c_str())};
  for (const auto& arg : arguments) options.argv.push_back(CString(arg.c_str()));
  options.environment = {{u"DISPLAY", u""},
                         {u"XDG_DATA_HOME", CString((home + "/data").c_str())},
                         {u"XDG_CONFIG_HOME", CString((home + "/config").c_str())}};
  // The caller's pairs are added after the defaults, so a repeated name comes later in the list.
  for (const auto& [name, value] : environment) options.environment.emplace_back(CString(name.c_str()), CString(value.c_str()));
  const std::string out = home + "/run-" + program + ".out";
  options.stdout_file = CString(out.c_str());
  options.stderr_to_stdout = true;
  pelmaris::core::Process process;
  HostRun run;
  if (!process.Start(options)) return run;
  // The output file is read after the process has ended, since before that it may be incomplete.
  run.exit_code = process.Wait();
  run.output = ReadFile(out);
  return run;
}

// A package that cannot be opened gives an empty map, so a later at() on it throws
// std::out_of_range.
std::map<std::string, std::string> ZipEntries(const std::string& path) {
  std::map<std::string, std::string> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) return entries;
  for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    std::string bytes;
    char buffer[65536];
    // Reads in pieces of up to 65536 bytes until zip_fread returns 0 at the end or a negative
    // number on an error. An entry of 150000 bytes takes at least three reads.
    for (zip_int64_t count; (count = zip_fread(file, buffer, sizeof(buffer))) > 0;) bytes.append(buffer, count);
    zip_fclose(file);
    entries[zip_get_name(archive, index, 0)] = bytes;
  }
  // Closes the archive without writing anything back.
  zip_discard(archive);
  return entries;
}

void ReplaceZipEntry(const std::string& path, const std::string& name, const std::string& bytes) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), 0, &error);
  ASSERT_NE(archive, nullptr) << path;
  // With the last argument 0, libzip neither copies nor frees the bytes, so the caller's string
  // must stay alive until zip_close has returned.
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);  // read at close
  // The entry has to exist already: a name that is not found fails the test instead of adding a
  // new entry.
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  ASSERT_GE(index, 0) << name;
  ASSERT_EQ(zip_file_replace(archive, index, source, 0), 0) << name;
  // The file on disk changes here; until then the replacement is only noted in the open archive.
  ASSERT_EQ(zip_close(archive), 0) << path;
}

namespace {

// Goes from the sheet's name to its r:id in the workbook, and from there to the Relationship with
// that Id, whose Target names the part. Gives an empty string if either step finds no match.
std::string SheetPart(const std::map<std::string, std::string>& entries, const std::string& sheet) {
  pugi::xml_document workbook, rels;
  workbook.load_string(entries.at("xl/workbook.xml").c_str());
  rels.load_string(entries.at("xl/_rels/workbook.xml.rels").c_str());
  for (pugi::xml_node node : workbook.child("workbook").child("sheets").children("sheet")) {
    if (node.attribute("name").value() != sheet) continue;
    const std::string id = node.attribute("r:id").value();
    for (pugi::xml_node rel : rels.child("Relationships").children("Relationship")) {
      if (rel.attribute("Id").value() != id) continue;
      std::string target = rel.attribute("Target").value();
      // Targets starting with a slash count from the package root, others from the xl folder. Both
      // /xl/worksheets/sheet1.xml and worksheets/sheet1.xml become xl/worksheets/sheet1.xml, the
      // form used as key in the entries.
      return target[0] == '/' ? target.substr(1) : "xl/" + target;
    }
  }
  return {};
}

// Text stands either directly in t or, when parts of it are formatted, in the t of several r runs.
// The pieces are joined before decoding, so the runs "ab" and "cd" give "abcd".
std::u16string ItemText(const pugi::xml_node& item) {
  std::string text = item.child("t").text().get();
  for (pugi::xml_node run : item.children("r")) text += run.child("t").text().get();
  return pelmaris::spreadsheet::DecodeCellText(pelmaris::core::Utf8ToUtf16(text));
}

}  // namespace

std::string SheetPartName(const std::string& xlsx, const std::string& sheet) { return SheetPart(ZipEntries(xlsx), sheet); }

std::map<std::string, std::string> SheetCells(const std::string& xlsx, const std::string& sheet) {
  std::map<std::string, std::string> cells;
  for (auto& [name, text] : SheetTexts(xlsx, sheet)) cells[name] = pelmaris::core::Utf16ToUtf8(text);
  return cells;
}

std::map<std::string, std::u16string> SheetTexts(const std::string& xlsx, const std::string& sheet) {
  std::map<std::string, std::u16string> cells;
  const auto entries = ZipEntries(xlsx);
  const std::string part = SheetPart(entries, sheet);
  // An unknown sheet gives an empty map, not an error.
  if (part.empty() || !entries.count(part)) return cells;
  std::vector<std::u16string> shared;
  if (entries.count("xl/sharedStrings.xml")) {
    pugi::xml_document strings;
    // Line end conversion is turned off so that a carriage return in the XML stays visible to the
    // tests instead of turning into a line feed.
    strings.load_string(entries.at("xl/sharedStrings.xml").c_str(), pugi::parse_default & ~pugi::parse_eol);
    for (pugi::xml_node item : strings.child("sst").children("si")) shared.push_back(ItemText(item));
  }
  pugi::xml_document doc;
  // Here text made of white space alone is kept as well; by default pugixml drops it, and a cell
  // holding just a space would read as empty.
  doc.load_string(entries.at(part).c_str(), (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata);
  for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
    for (pugi::xml_node cell : row.children("c")) {
      const std::string type = cell.attribute("t").value();
      std::u16string value = pelmaris::core::Utf8ToUtf16(cell.child("v").text().get());
      // The value is a zero-based index into the shared strings, so 3 means the fourth item. An
      // index past the end throws.
      if (type == "s") value = shared.at(std::stoul(cell.child("v").text().get()));
      if (type == "inlineStr") value = ItemText(cell.child("is"));
      // Cells without a value, such as those with just a style, get an entry with empty text, so
      // count() tells whether a cell element exists and not whether it is filled.
      cells[cell.attribute("r").value()] = value;
    }
  }
  return cells;
}

std::string PartsNotWellFormed(const std::string& xlsx) {
  const std::filesystem::path folder = std::filesystem::path(xlsx).parent_path();
  const std::string report = (folder / "not-well-formed.txt").string();
  WriteFile((folder / "well_formed.py").string(),
            "import sys, zipfile, xml.parsers.expat\n"
            "with zipfile.ZipFile(sys.argv[1]) as package, open(sys.argv[2], 'w') as out:\n"
            "    for name in package.namelist():\n"
            "        if not name.endswith(('.xml', '.rels')): continue\n"
            "        try:\n"
            "            xml.parsers.expat.ParserCreate().Parse(package.read(name), True)\n"
            "        except xml.parsers.expat.ExpatError as error:\n"
            "            out.write(name + ': ' + str(error) + '\\n')\n");
  const std::string command = "/usr/bin/python3 " + (folder / "well_formed.py").string() + " '" + xlsx + "' '" + report + "'";
  // Errors of the parser are caught in the script and end up in the report; a non-zero status
  // means something else went wrong, such as a file that is no zip.
  if (std::system(command.c_str()) != 0) return "python3 could not read " + xlsx;
  return ReadFile(report);
}

std::vector<std::pair<std::string, std::string>> SheetStates(const std::string& xlsx) {
  std::vector<std::pair<std::string, std::string>> states;
  const auto entries = ZipEntries(xlsx);
  pugi::xml_document workbook;
  workbook.load_string(entries.at("xl/workbook.xml").c_str());
  for (pugi::xml_node node : workbook.child("workbook").child("sheets").children("sheet")) {
    // Visible sheets normally have no state attribute, so a missing one is reported as "visible";
    // other values pass through as written.
    const std::string state = node.attribute("state").value();
    states.emplace_back(node.attribute("name").value(), state.empty() ? "visible" : state);
  }
  return states;
}

std::string FirstChartXml(const std::string& xlsx) {
  for (const auto& [name, bytes] : ZipEntries(xlsx)) {
    // The entries are sorted by name, so "first" follows text order: chart10.xml comes before
    // chart2.xml.
    if (name.rfind("xl/charts/chart", 0) == 0) return bytes;
  }
  return {};
}

std::string DisplayedWorkbook(const std::string& home) {
  // This matches the XDG_DATA_HOME that RunProgram sets for the same home.
  const std::filesystem::path folder = std::filesystem::path(home) / "data" / "Pelmaris" / "Temp";
  std::string found;
  if (!std::filesystem::exists(folder)) return found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The length must be 22: nine characters for "workbook_", eight in the middle and five for
    // ".xlsx", as in workbook_1a2b3c4d.xlsx. Files that share the prefix but have another length
    // are passed over. With several matches the last one visited wins, and the order of a
    // directory listing is not defined.
    if (name.rfind("workbook_", 0) == 0 && name.size() == 9 + 8 + 5) found = entry.path().string();
  }
  return found;
}

}  // namespace spreadsheet_test
