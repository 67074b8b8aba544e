/*
 * Cuts text in two stages that keep no state: AppendTextLines yields lines, and SplitDelimitedLine
 * turns one line into pieces that still carry their qualifiers. RemoveQualifier is the last step,
 * because it cannot tell a delimiter inside a value from a real one.
 */
#include "designer/textfiles/TextLineSplit.h"

void AppendTextLines(const CString& text, std::vector<CString>& lines, size_t max_lines) {
  std::u16string_view chars = text.Str();
  // Only one CR is dropped, so "a\r\r" gives "a" and an empty line.
  if (!chars.empty() && chars.back() == u'\r') chars.remove_suffix(1);
  for (size_t start = 0; lines.size() < max_lines;) {
    const size_t end = chars.find(u'\r', start);
    lines.emplace_back(chars.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    if (end == std::u16string_view::npos) return;
    start = end + 1;
  }
}

std::vector<CString> SplitDelimitedLine(const CString& line, char16_t delimiter, const CString& qualifier) {
  const std::u16string& chars = line.Str();
  const bool quoting = qualifier.GetLength() == 1;
  const char16_t quote = quoting ? qualifier[0] : 0;
  std::vector<CString> pieces;
  std::u16string piece;
  size_t pos = 0;
  for (;;) {
    piece.clear();
    // A qualifier opens a piece only as its first character; later in the piece it is plain text.
    if (quoting && pos < chars.size() && chars[pos] == quote) {
      piece += quote;
      ++pos;
      while (pos < chars.size()) {
        if (chars[pos] != quote) {
          piece += chars[pos++];
        } else if (pos + 1 < chars.size() && chars[pos + 1] == quote) {
          piece += quote;
          pos += 2;
        } else {
          break;
        }
      }
      // At the end of the line no closing qualifier was found, and none is added.
      if (pos < chars.size()) {
        piece += quote;
        ++pos;
      }
    }
    // Text after the closing qualifier stays in the piece: "a"b;c gives "a"b and c.
    const size_t end = chars.find(delimiter, pos);
    piece.append(chars, pos, end == std::u16string::npos ? std::u16string::npos : end - pos);
    pieces.emplace_back(piece);
    if (end == std::u16string::npos) return pieces;
    pos = end + 1;
  }
}

CString RemoveQualifier(const CString& text, const CString& qualifier) {
  if (qualifier.IsEmpty()) return text;
  CString result = text;
  const int length = qualifier.GetLength();
  if (result.Left(length) == qualifier) result = result.Mid(length);
  if (result.GetLength() >= length && result.Right(length) == qualifier) result = result.Left(result.GetLength() - length);
  return result;
}
