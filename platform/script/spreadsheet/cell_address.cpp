/*
 * Turns cell addresses into 1-based row and column numbers and back. The parsers share
 * ParseRangeWith, which takes one cell, optionally a colon and a second cell, and then demands the
 * end of the text; the two cell readers plug into it and report their place through pos.
 * ParseReference splits off the sheet name first and hands the rest to that parser. Malformed or
 * out-of-bounds addresses come back as nullopt, not as exceptions.
 */
#include "platform/script/spreadsheet/cell_address.h"

#include <cctype>

#include "platform/core/text_codec.h"

namespace pelmaris::spreadsheet {
namespace {

constexpr std::size_t kMaxSheetNameLength = 31;

// Reads "[$]LETTERS[$]DIGITS" at pos; advances pos past it.
std::optional<std::pair<int, int>> ReadA1Cell(std::string_view text, std::size_t& pos) {
  if (pos < text.size() && text[pos] == '$') ++pos;
  int col = 0;
  std::size_t letters = 0;
  // Letters are base-26 digits with A as 1, not 0: "AB" gives 1 * 26 + 2 = 28. Three letters reach
  // 18278 (ZZZ), so the check against kMaxColumns below is still needed.
  while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos]))) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(text[pos])) - 'A' + 1);
    if (++letters > 3) return std::nullopt;
    ++pos;
  }
  if (pos < text.size() && text[pos] == '$') ++pos;
  int row = 0;
  std::size_t digits = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    row = row * 10 + (text[pos] - '0');
    if (++digits > 7) return std::nullopt;
    ++pos;
  }
  if (letters == 0 || digits == 0 || row < 1 || row > kMaxRows || col > kMaxColumns) return std::nullopt;
  return std::make_pair(row, col);
}

// Reads "R<n>C<n>" at pos (absolute R1C1 only: the scripts never write relative forms).
std::optional<std::pair<int, int>> ReadR1C1Cell(std::string_view text, std::size_t& pos) {
  auto number = [&](char tag) -> std::optional<int> {
    if (pos >= text.size() || std::toupper(static_cast<unsigned char>(text[pos])) != tag) return std::nullopt;
    ++pos;
    int value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      value = value * 10 + (text[pos++] - '0');
      if (++digits > 7) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    return value;
  };
  auto row = number('R');
  if (!row) return std::nullopt;
  auto col = number('C');
  if (!col || *row < 1 || *row > kMaxRows || *col < 1 || *col > kMaxColumns) return std::nullopt;
  return std::make_pair(*row, *col);
}

using CellReader = std::optional<std::pair<int, int>> (*)(std::string_view, std::size_t&);

std::optional<CellRange> ParseRangeWith(std::string_view text, CellReader read) {
  std::size_t pos = 0;
  auto first = read(text, pos);
  if (!first) return std::nullopt;
  auto last = first;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    last = read(text, pos);
    if (!last) return std::nullopt;
  }
  // Leftover text fails the whole parse; this is also how a reader for the wrong notation gets
  // rejected.
  if (pos != text.size()) return std::nullopt;
  CellRange range;
  // The corners may come in any order: "B5:A1" becomes rows 1 to 5 and columns 1 to 2, which keeps
  // first <= last.
  range.first_row = std::min(first->first, last->first);
  range.last_row = std::max(first->first, last->first);
  range.first_col = std::min(first->second, last->second);
  range.last_col = std::max(first->second, last->second);
  return range;
}

}  // namespace

std::string ColumnLetters(int col) {
  std::string letters;
  // There is no zero digit, hence the col - 1: 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A",
  // so "AB". Zero or less gives an empty string.
  for (; col > 0; col = (col - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (col - 1) % 26));
  return letters;
}

std::string CellName(int row, int col) { return ColumnLetters(col) + std::to_string(row); }

std::string RangeName(const CellRange& range) {
  std::string name = CellName(range.first_row, range.first_col);
  if (range.Rows() == 1 && range.Columns() == 1) return name;
  return name + ":" + CellName(range.last_row, range.last_col);
}

std::optional<CellRange> ParseA1Range(std::string_view text) { return ParseRangeWith(text, ReadA1Cell); }

std::optional<SheetRange> ParseReference(std::u16string_view text) {
  if (!text.empty() && text.front() == u'=') text.remove_prefix(1);
  SheetRange result;
  // The last "!" is the separator, because a quoted sheet name may contain one itself while the
  // cell part cannot.
  const std::size_t bang = text.rfind(u'!');
  if (bang != std::u16string_view::npos) {
    std::u16string_view sheet = text.substr(0, bang);
    if (sheet.size() >= 2 && sheet.front() == u'\'' && sheet.back() == u'\'') {
      std::u16string unquoted;
      for (std::size_t idx = 1; idx + 1 < sheet.size(); ++idx) {
        unquoted.push_back(sheet[idx]);
        // A doubled apostrophe stands for one, so 'It''s' gives It's; the bound keeps the closing
        // quote out of the pair.
        if (sheet[idx] == u'\'' && idx + 2 < sheet.size() && sheet[idx + 1] == u'\'') ++idx;
      }
      result.sheet = unquoted;
    } else {
      result.sheet = sheet;
    }
    text.remove_prefix(bang + 1);
  }
  const std::string cells = core::Utf16ToUtf8(text);
  // R1C1 goes first, but "R1" has no column part there and falls through to A1, where it means
  // column R, row 1.
  auto range = ParseRangeWith(cells, ReadR1C1Cell);
  if (!range) range = ParseRangeWith(cells, ReadA1Cell);
  if (!range) return std::nullopt;
  result.range = *range;
  return result;
}

std::u16string SanitizeSheetName(std::u16string_view name) {
  std::u16string clean;
  for (char16_t ch : name) {
    const bool forbidden = ch == u':' || ch == u'\\' || ch == u'/' || ch == u'?' || ch == u'*' || ch == u'[' ||
                           ch == u']' || ch < 0x20;
    clean.push_back(forbidden ? u'_' : ch);
  }
  // Cutting comes before trimming the apostrophes, since the cut can leave one at the new end.
  if (clean.size() > kMaxSheetNameLength) {
    std::size_t cut = kMaxSheetNameLength;
    if (clean[cut - 1] >= 0xD800 && clean[cut - 1] <= 0xDBFF) --cut;  // never split a surrogate pair
    clean.resize(cut);
  }
  while (!clean.empty() && clean.front() == u'\'') clean.erase(clean.begin());
  while (!clean.empty() && clean.back() == u'\'') clean.pop_back();
  if (clean.empty()) clean = u"Sheet";
  return clean;
}

}  // namespace pelmaris::spreadsheet
