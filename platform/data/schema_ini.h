#pragma once
// The layout of a text file as schema.ini in its folder describes it: one section per file,
// named after the file in brackets.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/text_decoder.h"

namespace pelmaris::data {

struct SchemaColumn {
  std::u16string name;
  int type = 0;               // DataType; 0 when the line gave no type
  std::u16string date_format; // the text inside "Date(...)"
  int width = 0;              // fixed-length files
};

struct TextFormat {
  enum class Kind { Delimited, FixedLength };
  Kind kind = Kind::Delimited;
  char16_t delimiter = u',';
  bool header = true;
  int max_scan_rows = 25;
  std::optional<Charset> charset;          // none: the byte-order mark decides, else ANSI
  std::optional<char16_t> text_delimiter = u'"';  // none for "TextDelimiter=none"
  std::vector<SchemaColumn> columns;       // Col1 at index 0; unnamed gaps have empty names
};

// The format of file_name (compared without regard to case) from folder/schema.ini, whose text
// is in the desktop's code page unless a byte-order mark names its encoding, or the defaults when there is no schema.ini or no section for the file. Throws a data error that
// names the file and the line for a line it cannot read.
TextFormat ReadTextFormat(const std::filesystem::path& folder, std::u16string_view file_name);

// The same from the text of a schema.ini (for tests and callers that hold it).
TextFormat ParseTextFormat(std::u16string_view ini_text, std::u16string_view file_name);

// The column type of a schema.ini type word ("Text", "Double", "Long" ...); 0 if unknown.
int SchemaTypeFromName(std::u16string_view name);

}  // namespace pelmaris::data
