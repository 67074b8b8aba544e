/*
 * Opens an .xlsx file as a zip of XML parts, reads its sheets and stored pivot table definitions,
 * and writes refreshed tables back while leaving the rest of the package alone. Open checks the
 * file and runs Load, which must succeed before any other call. Document parses a part on first
 * use and keeps it in documents_, so WriteGrid, WriteNumbers and SetDefinitions edit XML in memory
 * and note the parts they touch in changed_parts_. SaveAs is the step that reaches the disk: it
 * copies the opened file, replaces the noted parts and renames the copy into place.
 */
#include "platform/script/spreadsheet/xlsx_package.h"

#include <sys/stat.h>
#include <zip.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>

#include "platform/core/folders.h"
#include "platform/core/text_codec.h"
#include "platform/script/spreadsheet/xlsx_writer.h"

namespace pelmaris::spreadsheet {
namespace {

// Original line ends and whitespace survive a parse and a save; only the cells a refresh
// rewrites change.
constexpr unsigned kParseFlags = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata | pugi::parse_declaration;
// The declaration is parsed as a node and so is written back from the tree. The no_declaration
// flag only stops pugixml from adding one to a part that had none.
constexpr unsigned kSaveFlags = pugi::format_raw | pugi::format_no_declaration;

std::u16string Name(const std::string& path) { return core::Utf8ToUtf16(path); }

// Puts the quoted path before the message, so callers pass only the rest of the sentence. Code
// after a call relies on it not returning.
[[noreturn]] void FailFile(const std::string& path, const std::u16string& what) {
  Fail(u"'" + Name(path) + u"' " + what);
}

// Recognises the container of the old binary Office formats by its first 8 bytes. A file shorter
// than that fails the read and gives false.
bool StartsWithOleSignature(const std::string& path) {
  static const unsigned char kOle[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::ifstream file(path, std::ios::binary);
  char head[sizeof(kOle)] = {};
  return file.read(head, sizeof(head)) && std::memcmp(head, kOle, sizeof(kOle)) == 0;
}

// "xl/worksheets/sheet1.xml" from a relationship target relative to the source part's folder.
std::string ResolveTarget(const std::string& source_part, const std::string& target) {
  // A target with a leading slash counts from the package root; the slash is dropped because zip
  // entry names have none.
  if (!target.empty() && target[0] == '/') return target.substr(1);
  // For a source part without a folder, rfind gives npos, and adding 1 wraps it to 0, so the
  // folder becomes empty.
  std::string folder = source_part.substr(0, source_part.rfind('/') + 1);
  std::string rest = target;
  // Each "../" removes one folder: from xl/worksheets/sheet1.xml, "../drawings/a.xml" becomes
  // xl/drawings/a.xml. Steps above the root are ignored.
  while (rest.rfind("../", 0) == 0) {
    rest.erase(0, 3);
    if (folder.empty()) continue;
    // The search starts at size() - 2 to step over the folder's own trailing slash.
    const std::size_t parent = folder.rfind('/', folder.size() - 2);
    folder.erase(parent == std::string::npos ? 0 : parent + 1);
  }
  return folder + rest;
}

// The relationships of xl/workbook.xml are in xl/_rels/workbook.xml.rels, and those of a part at
// the root in _rels/.
std::string RelsPartOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + file + ".rels";
}

// Names without their namespace prefix, so prefixed documents read alike.
const char* LocalName(const pugi::xml_node& node) {
  const char* name = node.name();
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

// Returns a null node when nothing matches. pugixml lets a null node be searched again, so nested
// calls need just one check at the end.
pugi::xml_node Child(const pugi::xml_node& node, const char* local) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_element && std::strcmp(LocalName(child), local) == 0) return child;
  }
  return {};
}

// The prefix is ignored, so "r:id" is found as "id". A missing attribute reads as an empty string,
// the same as an empty one.
std::string Attribute(const pugi::xml_node& node, const char* local) {
  for (pugi::xml_attribute attribute : node.attributes()) {
    const char* name = attribute.name();
    const char* colon = std::strchr(name, ':');
    if (std::strcmp(colon ? colon + 1 : name, local) == 0) return attribute.value();
  }
  return {};
}

// The text of a string item: its <t>, or the <t> of each run (phonetic runs left out).
std::u16string ItemText(const pugi::xml_node& item) {
  std::string text;
  for (pugi::xml_node child : item.children()) {
    if (std::strcmp(LocalName(child), "t") == 0) text += child.text().get();
    if (std::strcmp(LocalName(child), "r") == 0) text += Child(child, "t").text().get();
  }
  // Decoded only after the runs are joined, on the text as a whole.
  return DecodeCellText(core::Utf8ToUtf16(text));
}

struct CellPosition {
  int row = 0;
  int col = 0;
};

// Accepts a reference to one cell: "B3" gives row 3, column 2, while "A1:B2" gives nothing.
std::optional<CellPosition> ParsePosition(const std::string& ref) {
  auto range = ParseA1Range(ref);
  if (!range || range->Rows() != 1 || range->Columns() != 1) return std::nullopt;
  return CellPosition{range->first_row, range->first_col};
}

// 0 stands for a missing or unreadable number, which is no valid row; CellColumn uses 0 in the
// same way for columns.
int RowNumber(const pugi::xml_node& row) { return row.attribute("r").as_int(0); }

int CellColumn(const pugi::xml_node& cell) {
  auto position = ParsePosition(cell.attribute("r").value());
  return position ? position->col : 0;
}

// Gives every row and cell of sheetData an explicit position, so cells can be inserted
// among them. Positions already written are kept. False when a row lies outside the sheet
// (numbered below 1 or beyond kMaxRows, or counted past it): the part is damaged.
bool NumberRowsAndCells(pugi::xml_node sheet_data) {
  int row_number = 0;
  for (pugi::xml_node row : sheet_data.children("row")) {
    // A row without a number follows the one before it: after row 5 it becomes row 6. The range is
    // checked before the number is written into the XML.
    row_number = row.attribute("r") ? RowNumber(row) : row_number + 1;
    if (row_number < 1 || row_number > kMaxRows) return false;
    if (!row.attribute("r")) row.append_attribute("r") = row_number;
    int col = 0;
    for (pugi::xml_node cell : row.children("c")) {
      // A cell without a readable position takes the column after the previous one, so an unmarked
      // cell after B3 becomes C3.
      col = CellColumn(cell) > 0 ? CellColumn(cell) : col + 1;
      if (!cell.attribute("r")) cell.prepend_attribute("r") = CellName(row_number, col).c_str();
    }
  }
  return true;
}

// Needs rows that are numbered and in ascending order, so NumberRowsAndCells has to run first. A
// new row goes before the first one with a higher number, which keeps the order the format
// demands.
pugi::xml_node FindOrAddRow(pugi::xml_node sheet_data, int number) {
  for (pugi::xml_node row : sheet_data.children("row")) {
    if (RowNumber(row) == number) return row;
    if (RowNumber(row) > number) {
      pugi::xml_node added = sheet_data.insert_child_before("row", row);
      added.append_attribute("r") = number;
      return added;
    }
  }
  pugi::xml_node added = sheet_data.append_child("row");
  added.append_attribute("r") = number;
  return added;
}

// to_chars writes the shortest text that reads back as the same double and ignores the locale, so
// 0.1 is "0.1" and never has a decimal comma.
std::string NumberText(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

// Text is stored inside the cell, so the shared strings part need not change. An empty value adds
// nothing, which leaves a blank cell that can still carry a style.
void FillCell(pugi::xml_node cell, const core::Variant& value) {
  if (value.IsString()) {
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node text = cell.append_child("is").append_child("t");
    // Without this, a reader may drop blanks at the start and end of the text.
    text.append_attribute("xml:space") = "preserve";
    text.text() = core::Utf16ToUtf8(EncodeCellText(value.GetString().Str())).c_str();
  } else if (value.Type() == core::VarType::R8) {
    cell.append_child("v").text() = NumberText(value.GetR8()).c_str();
  }
}

// Goes before the first cell further right, because the cells of a row must stand in column order.
// It adds a cell and does not look for one already at col.
void InsertCell(pugi::xml_node row, int col, const std::string& style, const core::Variant& value) {
  pugi::xml_node cell;
  for (pugi::xml_node existing : row.children("c")) {
    if (CellColumn(existing) > col) {
      cell = row.insert_child_before("c", existing);
      break;
    }
  }
  if (!cell) cell = row.append_child("c");
  cell.append_attribute("r") = CellName(RowNumber(row), col).c_str();
  if (!style.empty()) cell.append_attribute("s") = style.c_str();
  FillCell(cell, value);
}

enum class Role { kHeader, kData, kTotal };

// With 5 rows, offset 0 is the header, 1 to 3 are data and 4 is the total. With 2 rows the second
// is data, since a lone data row is no total.
Role RoleOf(int row_offset, int rows) {
  if (row_offset == 0) return Role::kHeader;
  return row_offset == rows - 1 && rows > 2 ? Role::kTotal : Role::kData;
}

// Grows the sheet's used-range note to cover the table.
void CoverRange(pugi::xml_node worksheet, const CellRange& table) {
  // The note is optional, so a sheet without it stays without. Otherwise the old range and the
  // table are joined: A1:D20 and a table in A1:E6 give A1:E20. It never shrinks, as other cells
  // may lie outside the table.
  pugi::xml_node dimension = Child(worksheet, "dimension");
  if (!dimension) return;
  CellRange covered = table;
  if (auto old = ParseA1Range(dimension.attribute("ref").value())) {
    covered.first_row = std::min(covered.first_row, old->first_row);
    covered.first_col = std::min(covered.first_col, old->first_col);
    covered.last_row = std::max(covered.last_row, old->last_row);
    covered.last_col = std::max(covered.last_col, old->last_col);
  }
  dimension.attribute("ref").set_value(RangeName(covered).c_str());
}

// Nothing for a reference to a shared string that the workbook does not hold.
std::optional<core::Variant> CellValue(const pugi::xml_node& cell, const std::vector<std::u16string>& shared) {
  const std::string type = cell.attribute("t").value();
  if (type == "inlineStr") return core::Variant(CString(ItemText(Child(cell, "is"))));
  const pugi::xml_node value = Child(cell, "v");
  if (!value) return core::Variant();
  if (type == "s") {
    // The default makes a value element without text fail the range check, instead of being read
    // as string 0.
    const std::size_t index = value.text().as_ullong(shared.size());
    if (index >= shared.size()) return std::nullopt;
    return core::Variant(CString(shared[index]));
  }
  if (type == "str" || type == "e") return core::Variant(CString(core::Utf8ToUtf16(value.text().get())));
  // Cells of any other type, including those without a type attribute, are read as numbers.
  return core::Variant(value.text().as_double());
}

}  // namespace

namespace {

// Whether text[idx] starts "_x" and four hex digits.
bool IsHexRunAt(std::u16string_view text, std::size_t idx) {
  // Six code units are needed from idx on; the length test comes first so that the indexing below
  // stays inside the text.
  if (idx + 6 > text.size() || text[idx] != u'_' || text[idx + 1] != u'x') return false;
  for (std::size_t digit = idx + 2; digit < idx + 6; ++digit) {
    const char16_t ch = text[digit];
    if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F'))) return false;
  }
  return true;
}

// Whether text[idx] starts "_xHHHH_".
bool IsEscapeAt(std::u16string_view text, std::size_t idx) {
  return IsHexRunAt(text, idx) && idx + 6 < text.size() && text[idx + 6] == u'_';
}

// UTF-16 writes characters above U+FFFF as a high unit followed by a low one: U+1F600 is D83D
// DE00. Either half alone is not a character.
bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// Whether text[idx] is a code unit XML 1.0 cannot hold, so that it is written as "_xHHHH_":
// control characters but TAB and LF (a CR would read back as LF), U+FFFE, U+FFFF and a
// surrogate that is not half of a pair.
bool NeedsEscape(std::u16string_view text, std::size_t idx) {
  const char16_t ch = text[idx];
  // So a CR is written as _x000D_, while TAB and LF go out as they are.
  if (ch < 0x20) return ch != u'\t' && ch != u'\n';
  if (ch == 0xFFFE || ch == 0xFFFF) return true;
  // A high half must have a low half right after it, and at the end of the text it has none. The
  // next test looks the other way, from a low half back to its high half.
  if (IsHighSurrogate(ch)) return idx + 1 == text.size() || !IsLowSurrogate(text[idx + 1]);
  if (IsLowSurrogate(ch)) return idx == 0 || !IsHighSurrogate(text[idx - 1]);
  return false;
}

}  // namespace

// A literal "_xHHHH" reads as an escape wherever "_" follows it in the written text, also the
// "_" that begins the escape of a control character after it: its own "_" is escaped then.
std::u16string EncodeCellText(std::u16string_view text) {
  // Escapes with the four-digit form that DecodeCellText undoes. The literal text _x0041_ becomes
  // _x005F_x0041_, which reads back as typed instead of as "A".
  std::u16string encoded;
  char buffer[8];
  for (std::size_t idx = 0; idx < text.size(); ++idx) {
    const char16_t ch = text[idx];
    const bool literal = IsHexRunAt(text, idx) && idx + 6 < text.size() && (text[idx + 6] == u'_' || NeedsEscape(text, idx + 6));
    if (NeedsEscape(text, idx) || literal) {
      // Seven characters and the terminating null fill the 8-byte buffer exactly; a UTF-16 unit
      // never needs more than four hex digits.
      std::snprintf(buffer, sizeof(buffer), "_x%04X_", static_cast<unsigned>(ch));
      encoded += core::Utf8ToUtf16(buffer);
    } else {
      encoded.push_back(ch);
    }
  }
  return encoded;
}

std::u16string DecodeCellText(std::u16string_view text) {
  std::u16string decoded;
  for (std::size_t idx = 0; idx < text.size(); ++idx) {
    if (!IsEscapeAt(text, idx)) {
      decoded.push_back(text[idx]);
      continue;
    }
    unsigned code = 0;
    for (std::size_t digit = idx + 2; digit < idx + 6; ++digit) {
      const char16_t ch = text[digit];
      // Setting bit 0x20 turns a capital letter into a small one, so "D" and "d" both give 13.
      // Digits take the other branch.
      code = code * 16 + (ch <= u'9' ? ch - u'0' : (ch | 0x20) - u'a' + 10);
    }
    decoded.push_back(static_cast<char16_t>(code));
    // Together with the loop's own step this passes all seven units. The decoded character is not
    // examined again, so _x005F_x0041_ gives the text _x0041_ and not "A".
    idx += 6;
  }
  return decoded;
}

std::unique_ptr<XlsxPackage> XlsxPackage::Open(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    FailFile(path, u"could not be found. Check the spelling of the file name and that the file is there.");
  }
  // Tested before zip_open so that an old workbook gets advice on what to do rather than the
  // message for a damaged file.
  if (StartsWithOleSignature(path)) {
    FailFile(path, u"is a legacy .xls workbook, which cannot be opened here; save it as an .xlsx workbook.");
  }
  // The package is owned before the archive is opened, so when Load fails the destructor closes
  // the archive.
  std::unique_ptr<XlsxPackage> package(new XlsxPackage(path));
  int error = 0;
  package->archive_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!package->archive_) FailFile(path, u"is damaged or is not an .xlsx workbook.");
  package->Load();
  return package;
}

XlsxPackage::XlsxPackage(std::string path) : path_(std::move(path)) {}

XlsxPackage::~XlsxPackage() {
  // Closes the archive without writing; edits that were not saved are dropped.
  if (archive_) zip_discard(archive_);
}

std::string XlsxPackage::ReadPart(const std::string& part) const {
  const zip_int64_t index = zip_name_locate(archive_, part.c_str(), 0);
  if (index < 0) FailFile(path_, u"is not an .xlsx workbook: the part '" + Name(part) + u"' is missing.");
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size read here is the one the zip directory claims, and it becomes the limit for the loop
  // below.
  if (zip_stat_index(archive_, index, 0, &stat) != 0) FailFile(path_, u"is damaged.");
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file) FailFile(path_, u"is damaged: '" + Name(part) + u"' cannot be read.");
  std::string bytes;
  char buffer[65536];
  zip_int64_t count = 0;
  while ((count = zip_fread(file, buffer, sizeof(buffer))) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(count));
    // The sizes in the directory may lie; what actually expands is what counts.
    if (bytes.size() > stat.size || bytes.size() > kMaxExpandedPackage) {
      // The entry must be closed before the error leaves the function, as nothing else would
      // release it.
      zip_fclose(file);
      FailFile(path_, u"expands beyond 1 GB and is refused (a zip bomb, not a workbook).");
    }
  }
  zip_fclose(file);
  // zip_fread gives 0 at the end and a negative count on an error, so a part that breaks off is
  // refused and not returned short.
  if (count < 0) FailFile(path_, u"is damaged: '" + Name(part) + u"' cannot be read.");
  return bytes;
}

// The returned reference stays valid while other parts are loaded, because the map holds pointers
// to the documents. Edits made through it are what SaveAs writes for the parts listed in
// changed_parts_.
pugi::xml_document& XlsxPackage::Document(const std::string& part) {
  auto found = documents_.find(part);
  if (found != documents_.end()) return *found->second;
  auto document = std::make_unique<pugi::xml_document>();
  const std::string bytes = ReadPart(part);
  if (!document->load_buffer(bytes.data(), bytes.size(), kParseFlags, pugi::encoding_utf8)) {
    FailFile(path_, u"is damaged: '" + Name(part) + u"' is not well-formed XML.");
  }
  return *documents_.emplace(part, std::move(document)).first->second;
}

void XlsxPackage::Load() {
  std::uint64_t expanded = 0;
  const zip_int64_t entries = zip_get_num_entries(archive_, 0);
  for (zip_int64_t index = 0; index < entries; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0) FailFile(path_, u"is damaged.");
    expanded += stat.size;
    // Each size is tested on its own as well as in the sum, because one huge claimed size could
    // wrap the 64-bit total round to a small number.
    if (stat.size > kMaxExpandedPackage || expanded > kMaxExpandedPackage) {
      FailFile(path_, u"expands beyond 1 GB and is refused (a zip bomb, not a workbook).");
    }
  }
  if (zip_name_locate(archive_, "[Content_Types].xml", 0) < 0) FailFile(path_, u"is not an .xlsx workbook.");
  std::string workbook_part;
  for (pugi::xml_node rel : Child(Document("_rels/.rels"), "Relationships").children()) {
    // Only the end of the type is compared, since the strict and the transitional form of the
    // format use different prefixes.
    if (Attribute(rel, "Type").ends_with("/officeDocument")) workbook_part = ResolveTarget("", Attribute(rel, "Target"));
  }
  if (workbook_part.empty()) FailFile(path_, u"is not an .xlsx workbook.");
  std::map<std::string, std::string> targets;
  std::string shared_part;
  for (pugi::xml_node rel : Child(Document(RelsPartOf(workbook_part)), "Relationships").children()) {
    const std::string target = ResolveTarget(workbook_part, Attribute(rel, "Target"));
    // Sheets name their parts by relationship id, so the ids are gathered before the sheet list is
    // read.
    targets[Attribute(rel, "Id")] = target;
    if (Attribute(rel, "Type").ends_with("/sharedStrings")) shared_part = target;
  }
  // The shared strings have to be loaded before the definitions sheet, whose cells may refer to
  // them by index. Only "si" elements are counted, which keeps those indexes right.
  if (!shared_part.empty()) {
    const pugi::xml_node table = Child(Document(shared_part), "sst");
    if (!table) FailFile(path_, u"is damaged: '" + Name(shared_part) + u"' holds no shared strings.");
    for (pugi::xml_node item : table.children()) {
      if (std::strcmp(LocalName(item), "si") == 0) shared_strings_.push_back(ItemText(item));
    }
    // The texts now live in shared_strings_, so the parsed XML is released.
    documents_.erase(shared_part);
  }
  pugi::xml_node sheets = Child(Child(Document(workbook_part), "workbook"), "sheets");
  for (pugi::xml_node sheet : sheets.children()) {
    const std::string part = targets[Attribute(sheet, "id")];
    if (part.find("worksheets/") == std::string::npos) continue;  // chart and dialog sheets
    PackageSheet entry{core::Utf8ToUtf16(Attribute(sheet, "name")), part};
    // The definitions sheet is kept out of sheets_, so SheetPart cannot return it as the place of
    // a pivot table.
    if (entry.name == kDefinitionsSheetName) {
      definitions_part_ = part;
    } else {
      sheets_.push_back(std::move(entry));
    }
  }
  // A workbook without that sheet is valid; it simply has no definitions.
  if (definitions_part_.empty()) return;
  pugi::xml_node sheet_data = Child(Child(Document(definitions_part_), "worksheet"), "sheetData");
  if (!NumberRowsAndCells(sheet_data)) FailRowOutside(definitions_part_);
  std::vector<std::vector<core::Variant>> rows;
  for (pugi::xml_node row : sheet_data.children("row")) {
    const std::size_t index = static_cast<std::size_t>(RowNumber(row) - 1);
    if (index >= 10000) break;  // far more tables than any workbook holds
    // Rows missing from the XML become empty entries, so an index stays equal to the row number
    // minus 1.
    if (rows.size() <= index) rows.resize(index + 1);
    for (pugi::xml_node cell : row.children("c")) {
      const int col = CellColumn(cell);
      // Definitions are read from the first seven columns, and cells further right are ignored.
      if (col < 1 || col > 7) continue;
      if (rows[index].size() < 7) rows[index].resize(7);
      std::optional<core::Variant> value = CellValue(cell, shared_strings_);
      // Read as empty, the tables would vanish and a refresh would seem to succeed.
      if (!value) FailFile(path_, u"is damaged: '" + Name(definitions_part_) + u"' names a shared string the workbook lacks.");
      rows[index][col - 1] = std::move(*value);
    }
  }
  // No result means an impossible extent, which would send WriteGrid over cells outside the sheet.
  std::optional<std::vector<PivotDefinition>> definitions = ParseDefinitionRows(rows);
  if (!definitions) FailFile(path_, u"is damaged: a pivot table definition has a row or column count beyond its sheet.");
  definitions_ = std::move(*definitions);
}

void XlsxPackage::FailRowOutside(const std::string& part) const {
  FailFile(path_, u"is damaged: '" + Name(part) + u"' has a row outside the sheet.");
}

std::string XlsxPackage::SheetPart(std::u16string_view sheet_name) const {
  for (const auto& sheet : sheets_) {
    // Sheet names are compared without regard to case, as spreadsheet programs do.
    if (CString(sheet.name).CompareNoCase(CString(std::u16string(sheet_name)).Str().c_str()) == 0) return sheet.part;
  }
  Fail(u"The sheet '" + std::u16string(sheet_name) + u"' of a pivot table is missing in '" + Name(path_) + u"'.");
}

void XlsxPackage::WriteGrid(const PivotDefinition& old, const PivotGrid& grid) {
  // Works in two passes: the cells of the old table are removed and their styles remembered, then
  // the new grid is written from the same anchor. Cells outside the old extent are not removed, so
  // notes below or beside the table remain.
  const std::string part = SheetPart(old.sheet);
  pugi::xml_node worksheet = Child(Document(part), "worksheet");
  pugi::xml_node sheet_data = Child(worksheet, "sheetData");
  if (!sheet_data) FailFile(path_, u"is damaged: '" + Name(part) + u"' has no cells.");
  if (!NumberRowsAndCells(sheet_data)) FailRowOutside(part);
  std::map<std::pair<Role, int>, std::string> styles;  // (role, column offset) -> style index
  for (pugi::xml_node row : sheet_data.children("row")) {
    const int row_offset = RowNumber(row) - old.anchor_row;
    if (row_offset < 0 || row_offset >= old.rows) continue;
    row.remove_attribute("spans");  // a hint of the used columns, no longer right
    for (pugi::xml_node cell = row.first_child(); cell;) {
      // The next sibling is fetched first, because a removed node can no longer lead to it.
      pugi::xml_node next = cell.next_sibling();
      const int col_offset = CellColumn(cell) - old.anchor_col;
      if (std::strcmp(cell.name(), "c") == 0 && col_offset >= 0 && col_offset < old.columns) {
        // emplace keeps the first entry for a role and column, so the data cells take the style of
        // the first data row.
        styles.emplace(std::make_pair(RoleOf(row_offset, old.rows), col_offset), cell.attribute("s").value());
        row.remove_child(cell);
      }
      cell = next;
    }
  }
  for (int row_offset = 0; row_offset < grid.rows; ++row_offset) {
    pugi::xml_node row = FindOrAddRow(sheet_data, old.anchor_row + row_offset);
    row.remove_attribute("spans");
    for (int col_offset = 0; col_offset < grid.columns; ++col_offset) {
      const Cell& cell = grid.At(row_offset, col_offset);
      // The role is worked out from the new row count, so styles move with the table. Going from 5
      // rows to 8, the total style of offset 4 goes to offset 7, and offsets 1 to 6 get the data
      // style.
      auto style = styles.find({RoleOf(row_offset, grid.rows), col_offset});
      const std::string style_index = style == styles.end() ? std::string() : style->second;
      // A blank with a style is still written, so that the table's formatting has no gaps.
      if (cell.value.IsEmpty() && style_index.empty()) continue;
      InsertCell(row, old.anchor_col + col_offset, style_index, cell.value);
    }
  }
  // The last row is the anchor plus the row count minus 1; an empty grid counts as one cell, so
  // the range never ends before it starts.
  CoverRange(worksheet, CellRange{old.anchor_row, old.anchor_col, old.anchor_row + std::max(grid.rows, 1) - 1,
                                  old.anchor_col + std::max(grid.columns, 1) - 1});
  changed_parts_.insert(part);
  dirty_ = true;
}

// Replaces values of cells that already exist, looked up by names such as "B3". Names without a
// cell are ignored, and styles and layout stay as they are.
void XlsxPackage::WriteNumbers(std::u16string_view sheet_name, const std::map<std::string, double>& numbers) {
  const std::string part = SheetPart(sheet_name);
  pugi::xml_node sheet_data = Child(Child(Document(part), "worksheet"), "sheetData");
  for (pugi::xml_node row : sheet_data.children("row")) {
    for (pugi::xml_node cell : row.children("c")) {
      const auto found = numbers.find(cell.attribute("r").value());
      if (found != numbers.end()) Child(cell, "v").text() = NumberText(found->second).c_str();
    }
  }
  changed_parts_.insert(part);
  dirty_ = true;
}

void XlsxPackage::SetDefinitions(std::vector<PivotDefinition> definitions) {
  definitions_ = std::move(definitions);
  // Without a definitions sheet the new list is held in memory only, and no part is marked as
  // changed.
  if (definitions_part_.empty()) return;
  pugi::xml_node sheet_data = Child(Child(Document(definitions_part_), "worksheet"), "sheetData");
  while (sheet_data.first_child()) sheet_data.remove_child(sheet_data.first_child());
  // The sheet is emptied and rebuilt as a whole, so fewer definitions leave no old rows behind.
  // The rows must have the layout Load hands to ParseDefinitionRows.
  const auto rows = DefinitionRows(definitions_);
  for (std::size_t row_idx = 0; row_idx < rows.size(); ++row_idx) {
    pugi::xml_node row = sheet_data.append_child("row");
    row.append_attribute("r") = static_cast<int>(row_idx + 1);
    for (std::size_t col_idx = 0; col_idx < rows[row_idx].size(); ++col_idx) {
      InsertCell(row, static_cast<int>(col_idx + 1), {}, rows[row_idx][col_idx]);
    }
  }
  changed_parts_.insert(definitions_part_);
  dirty_ = true;
}

void XlsxPackage::SaveAs(const std::string& path) {
  // The temporary file lies beside the target, so the final rename stays on one file system and
  // replaces the target in a single step. Until then a failure leaves the target as it was.
  std::string temp = path + ".~" + core::RandomCapitals(8).ToUtf8();
  struct Cleanup {
    std::string& file;
    // Removes the temporary file on every early exit; after a successful rename the name is empty
    // and nothing is deleted.
    ~Cleanup() {
      if (!file.empty()) std::remove(file.c_str());
    }
  } cleanup{temp};
  auto fail = [&] { Fail(u"Cannot save the workbook '" + Name(path) + u"'."); };
  {
    std::ifstream in(path_, std::ios::binary);
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    // Closed before the test, so that an error in writing the last buffered bytes is seen as well.
    out.close();
    if (!in || !out) fail();
  }
  struct stat original {};
  // The copy takes over the permissions of the opened file, since a newly created file would get
  // the default ones.
  if (::stat(path_.c_str(), &original) == 0) ::chmod(temp.c_str(), original.st_mode & 07777);
  int error = 0;
  zip_t* archive = zip_open(temp.c_str(), 0, &error);
  if (!archive) fail();
  std::vector<std::string> contents;  // libzip reads the buffers at close
  // Reserving keeps the strings from moving as more are added; the zip sources point into them
  // until zip_close.
  contents.reserve(changed_parts_.size());
  for (const auto& part : changed_parts_) {
    struct Writer : pugi::xml_writer {
      std::string* out;
      void write(const void* data, size_t size) override { out->append(static_cast<const char*>(data), size); }
    } writer;
    writer.out = &contents.emplace_back();
    documents_.at(part)->save(writer, "", kSaveFlags, pugi::encoding_utf8);
    zip_source_t* source = zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
    const zip_int64_t index = zip_name_locate(archive, part.c_str(), 0);
    if (!source || index < 0 || zip_file_replace(archive, index, source, 0) != 0) {
      // After a successful replace the archive owns the source, so it is freed here only when the
      // replace did not happen.
      if (source) zip_source_free(source);
      zip_discard(archive);
      fail();
    }
  }
  if (zip_close(archive) != 0) {
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    zip_discard(archive);
    fail();
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) fail();
  // The file now carries its final name; clearing this one tells Cleanup to leave it alone.
  temp.clear();
  // changed_parts_ keeps its entries, because a further save starts again from a copy of path_ and
  // needs the edits once more.
  dirty_ = false;
}

}  // namespace pelmaris::spreadsheet
