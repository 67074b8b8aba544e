/*
 * Turns the schema.ini section of one text file into a TextFormat, starting from the defaults and
 * overwriting them line by line. ReadTextFormat loads and decodes the bytes; ParseTextFormat walks
 * the lines, remembers whether it stands in the wanted section and passes keys and values to
 * ApplyLine. The small parsers beneath report a bad value by false or a fault text, and ApplyLine
 * adds the file name and line number when it throws. Gaps between columns show only after the last
 * line, so that check comes at the end.
 */
#include "platform/data/schema_ini.h"

#include <fstream>
#include <iterator>

#include "platform/data/ado_types.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"

namespace pelmaris::data {
namespace {

// Names must be stored in lower case, because SchemaTypeFromName lowers the word it looks up and
// then compares exactly.
struct TypeName {
  std::u16string_view name;
  int type;
};

// The text driver's type words and their ODBC synonyms.
constexpr TypeName kTypeNames[] = {
    {u"text", adVarWChar},      {u"char", adVarWChar},      {u"memo", adLongVarWChar},
    {u"longchar", adLongVarWChar}, {u"double", adDouble},   {u"float", adDouble},
    {u"single", adSingle},      {u"long", adInteger},       {u"integer", adSmallInt},
    {u"short", adSmallInt},     {u"byte", adUnsignedTinyInt}, {u"currency", adCurrency},
    {u"datetime", adDate},      {u"date", adDate},          {u"bit", adBoolean},
};

[[noreturn]] void ThrowBadLine(std::u16string_view file_name, int line_number, std::u16string_view why) {
  std::u16string text = u"schema.ini, section [";
  text += file_name;
  text += u"], line ";
  for (char ch : std::to_string(line_number)) text += static_cast<char16_t>(ch);
  text += u": ";
  text += why;
  ThrowDataError(text);
}

bool ParseBool(std::u16string_view value, bool& result) {
  const auto lower = ToLowerAscii(value);
  if (lower == u"true" || lower == u"1" || lower == u"yes") {
    result = true;
  } else if (lower == u"false" || lower == u"0" || lower == u"no") {
    result = false;
  } else {
    return false;
  }
  return true;
}

bool ParseInt(std::u16string_view value, int& result) {
  // Nine digits at most: 999999999 still fits a 32-bit int, so the loop cannot overflow. Signs and
  // blanks fail, and a failing "12x" leaves 12 in result, so the caller must discard it.
  if (value.empty() || value.size() > 9) return false;
  result = 0;
  for (char16_t ch : value) {
    if (ch < u'0' || ch > u'9') return false;
    result = result * 10 + (ch - u'0');
  }
  return true;
}

bool ParseFormat(std::u16string_view value, TextFormat& format) {
  const auto lower = ToLowerAscii(value);
  if (lower == u"tabdelimited") {
    format.delimiter = u'\t';
  } else if (lower == u"csvdelimited") {
    format.delimiter = u',';
  } else if (lower == u"fixedlength") {
    format.kind = TextFormat::Kind::FixedLength;
    // Returns before the common tail, which would set the kind back to Delimited.
    return true;
  } else if (lower.starts_with(u"delimited(") && lower.size() == 12 && lower.back() == u')') {
    // "delimited(" is 10 characters long, so in "Delimited(;)" the separator is at index 10 of 12.
    // It comes from value, not lower, so that a letter keeps its case.
    format.delimiter = value[10];
  } else {
    return false;
  }
  format.kind = TextFormat::Kind::Delimited;
  return true;
}

bool ParseCharset(std::u16string_view value, TextFormat& format) {
  const auto lower = ToLowerAscii(value);
  if (lower == u"ansi" || lower == u"oem") {
    format.charset = Charset::Ansi;
  } else if (lower == u"1252") {
    format.charset = Charset::Windows1252;
  } else if (lower == u"unicode" || lower == u"1200") {
    format.charset = Charset::Utf16Le;
  } else if (lower == u"utf-8" || lower == u"utf8" || lower == u"65001") {
    format.charset = Charset::Utf8;
  } else if (lower == u"1201") {
    format.charset = Charset::Utf16Be;
  } else {
    return false;
  }
  return true;
}

// "Col3="Unit Price" Double Width 10", also with an unquoted name or without a type.
std::optional<std::u16string> ParseColumn(std::u16string_view value, SchemaColumn& column) {
  std::u16string_view rest;
  if (!value.empty() && value.front() == u'"') {
    // Searching from the back skips doubled quotation marks within the name; finding index 0 means
    // the opening mark is the only one.
    const size_t close = value.rfind(u'"');
    if (close == 0) return u"the column name has no closing quotation mark";
    column.name = value.substr(1, close - 1);
    // Resuming one past the kept mark stops it from pairing again: a""""b becomes a"""b, then
    // a""b.
    for (size_t quote = column.name.find(u"\"\""); quote != std::u16string::npos; quote = column.name.find(u"\"\"", quote + 1)) {
      column.name.erase(quote, 1);  // a quotation mark in the name is written doubled
    }
    rest = TrimBlanks(value.substr(close + 1));
  } else {
    const size_t blank = value.find(u' ');
    column.name = value.substr(0, blank);
    rest = blank == std::u16string_view::npos ? std::u16string_view() : TrimBlanks(value.substr(blank));
  }
  if (column.name.empty()) return u"the column has no name";
  if (rest.empty()) return std::nullopt;
  // "Date(yyyy-mm-dd) Width 10" stops at index 4, giving the word Date; the parenthesis branch
  // then takes yyyy-mm-dd and moves word_end behind the bracket.
  size_t word_end = rest.find_first_of(u" (");
  std::u16string_view word = rest.substr(0, word_end);
  if (word_end != std::u16string_view::npos && rest[word_end] == u'(') {
    const size_t close = rest.find(u')', word_end);
    if (close == std::u16string_view::npos) return u"the type has no closing parenthesis";
    column.date_format = rest.substr(word_end + 1, close - word_end - 1);
    word_end = close + 1;
  }
  column.type = SchemaTypeFromName(word);
  if (column.type == 0) return u"unknown column type \"" + std::u16string(word) + u"\"";
  if (!column.date_format.empty() && column.type != adDate) return u"only a date type takes a format";
  // word_end is npos when the type word ends the line, and equals the size after a closing bracket
  // at the end; both mean nothing follows.
  rest = word_end >= rest.size() ? std::u16string_view() : TrimBlanks(rest.substr(word_end));
  if (rest.empty()) return std::nullopt;
  const size_t blank = rest.find(u' ');
  if (blank == std::u16string_view::npos || !EqualsNoCase(rest.substr(0, blank), u"width") ||
      !ParseInt(TrimBlanks(rest.substr(blank)), column.width)) {
    return u"unexpected text after the column type";
  }
  return std::nullopt;
}

void ApplyLine(std::u16string_view key, std::u16string_view value, TextFormat& format,
               std::u16string_view file_name, int line_number) {
  const auto lower = ToLowerAscii(key);
  if (lower == u"format") {
    if (!ParseFormat(value, format)) ThrowBadLine(file_name, line_number, u"unknown Format \"" + std::u16string(value) + u"\"");
  } else if (lower == u"colnameheader") {
    if (!ParseBool(value, format.header)) ThrowBadLine(file_name, line_number, u"ColNameHeader must be True or False");
  } else if (lower == u"maxscanrows") {
    if (!ParseInt(value, format.max_scan_rows)) ThrowBadLine(file_name, line_number, u"MaxScanRows must be a number");
  } else if (lower == u"characterset") {
    if (!ParseCharset(value, format)) ThrowBadLine(file_name, line_number, u"unknown CharacterSet \"" + std::u16string(value) + u"\"");
  } else if (lower == u"textdelimiter") {
    if (EqualsNoCase(value, u"none")) {
      format.text_delimiter.reset();
    } else if (value.size() == 1) {
      format.text_delimiter = value[0];
    } else {
      ThrowBadLine(file_name, line_number, u"TextDelimiter must be one character or none");
    }
  } else if (lower.size() > 3 && lower.starts_with(u"col")) {
    // ColNameHeader shares the col prefix, so its test must stay ahead of this branch. A longer
    // key with the prefix but no number from 1 to 255 throws instead of being passed over.
    int number = 0;
    if (!ParseInt(std::u16string_view(lower).substr(3), number) || number < 1 || number > 255) {
      ThrowBadLine(file_name, line_number, u"a column key must be Col1 to Col255");
    }
    // A fresh column is filled first, so a repeated Col2 replaces the earlier one entirely, width
    // and date format included.
    SchemaColumn column;
    if (auto fault = ParseColumn(value, column)) ThrowBadLine(file_name, line_number, *fault);
    // Grows but never shrinks: Col3 before Col1 makes three entries, two of them unnamed until
    // their own lines come.
    if (format.columns.size() < static_cast<size_t>(number)) format.columns.resize(number);
    format.columns[number - 1] = std::move(column);
  }
  // Other keys of the text driver (DateTimeFormat, DecimalSymbol ...) are accepted and left
  // to their defaults.
}

std::u16string DecodeIniBytes(const std::string& bytes) {
  const auto mark = core::DetectByteOrderMark(bytes);
  TextDecoder decoder(mark.length ? mark.encoding : Charset::Ansi);
  std::u16string text;
  decoder.Decode(std::string_view(bytes).substr(mark.length), text);
  decoder.Finish(text);
  return text;
}

}  // namespace

int SchemaTypeFromName(std::u16string_view name) {
  const auto lower = ToLowerAscii(name);
  for (const auto& entry : kTypeNames) {
    if (entry.name == lower) return entry.type;
  }
  return 0;
}

TextFormat ParseTextFormat(std::u16string_view ini_text, std::u16string_view file_name) {
  TextFormat format;
  bool in_section = false;
  int line_number = 0;
  size_t pos = 0;
  // The last line needs no newline: end becomes the size, and pos then moves one past it and ends
  // the loop.
  while (pos <= ini_text.size()) {
    size_t end = ini_text.find(u'\n', pos);
    if (end == std::u16string_view::npos) end = ini_text.size();
    const auto line = TrimBlanks(ini_text.substr(pos, end - pos));
    pos = end + 1;
    ++line_number;
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      if (line.back() != u']') {
        // A broken header matters only inside the wanted section; elsewhere it is passed over like
        // the other lines of foreign sections.
        if (in_section) ThrowBadLine(file_name, line_number, u"a section name has no closing bracket");
        continue;
      }
      // The line has at least two characters here, since one cannot be both brackets, so size() -
      // 2 cannot wrap. A second section for the same file adds to the first.
      in_section = EqualsNoCase(TrimBlanks(line.substr(1, line.size() - 2)), file_name);
      continue;
    }
    if (!in_section) continue;
    // Splits at the first "=", so a value may contain more of them, as in Col1="a=b" Text.
    const size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) ThrowBadLine(file_name, line_number, u"the line has no \"=\"");
    ApplyLine(TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1)), format, file_name, line_number);
  }
  // Columns may come in any order, so gaps show only now; Col1 and Col3 alone report Col2.
  // line_number is then that of the last line read.
  for (size_t i = 0; i < format.columns.size(); ++i) {
    if (format.columns[i].name.empty()) {
      std::u16string why = u"Col";
      for (char ch : std::to_string(i + 1)) why += static_cast<char16_t>(ch);
      ThrowBadLine(file_name, line_number, why + u" is missing between the columns described");
    }
  }
  return format;
}

TextFormat ReadTextFormat(const std::filesystem::path& folder, std::u16string_view file_name) {
  // Binary mode keeps line-end translation from altering the bytes of UTF-16 text before it is
  // decoded.
  std::ifstream in(folder / "schema.ini", std::ios::binary);
  if (!in) return TextFormat{};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseTextFormat(DecodeIniBytes(bytes), file_name);
}

}  // namespace pelmaris::data
