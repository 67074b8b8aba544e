/*
 * Stores the text as lines, each with its own buffer, length and capacity, and edits it by
 * position. Insert splits text at CR or CR LF and Remove joins what is left of the first and last
 * line; both go through AppendToLine, which grows a buffer when needed. The two contexts carry
 * other positions across such an edit. LinesFromOutside gives foreign text the line breaks Insert
 * understands, and LinesToOutside reduces them to LF again.
 */
#include "dashboard/editor/EditorText.h"

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>


void CInsertContext::AdjustPosition(SEditPos& pos) const {
  if (pos.line < m_start.line) return;
  if (pos.line > m_start.line) {
    pos.line += m_end.line - m_start.line;
    return;
  }
  if (pos.ch <= m_start.ch) return;
  pos = {m_end.ch + (pos.ch - m_start.ch), m_end.line};
}

void CDeleteContext::AdjustPosition(SEditPos& pos) const {
  if (pos.line < m_start.line) return;
  if (pos.line > m_end.line) {
    pos.line -= m_end.line - m_start.line;
    return;
  }
  if (pos.line == m_end.line && pos.ch >= m_end.ch) {
    pos = {m_start.ch + pos.ch - m_end.ch, m_start.line};
    return;
  }
  if (pos.line == m_start.line && pos.ch < m_start.ch) return;
  pos = m_start;
}

namespace {

int NulLength(const char16_t* text) {
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

}  // namespace

void CEditorText::CheckLine(int line) const {
  if (line < 0 || line >= LineCount()) throw std::out_of_range("editor line index out of range");
}

const SLineInfo& CEditorText::Line(int line) const {
  CheckLine(line);
  return m_lines[static_cast<std::size_t>(line)];
}

SLineInfo& CEditorText::Line(int line) {
  CheckLine(line);
  return m_lines[static_cast<std::size_t>(line)];
}

// The view has the line's length and no terminator to rely on; it must not be kept across an edit
// of the line.
std::u16string_view CEditorText::LineText(int line) const {
  const SLineInfo& info = Line(line);
  return {info.text.get(), static_cast<std::size_t>(info.length)};
}

SLineInfo CEditorText::MakeLine(const char16_t* text, int length) {
  SLineInfo info;
  info.capacity = SLineInfo::CapacityFor(length);
  info.text = std::make_unique<char16_t[]>(static_cast<std::size_t>(info.capacity));
  // The test lets an empty line be made from a null pointer.
  if (length > 0) std::memcpy(info.text.get(), text, sizeof(char16_t) * static_cast<std::size_t>(length));
  info.length = length;
  return info;
}

// A negative length means NUL-terminated text, or an empty line when text is null. A negative
// index, or one equal to the line count, appends; a larger one throws.
void CEditorText::AddLine(const char16_t* text, int length, int index) {
  if (length < 0) length = text ? NulLength(text) : 0;
  SLineInfo info = MakeLine(text, length);
  if (index < 0 || index >= LineCount()) {
    if (index > LineCount()) throw std::out_of_range("editor line index out of range");
    m_lines.push_back(std::move(info));
  } else {
    m_lines.insert(m_lines.begin() + index, std::move(info));
  }
}

// The text must not lie in this line's own buffer, which is released before the new characters are
// copied.
void CEditorText::AppendToLine(int line, const char16_t* text, int length) {
  SLineInfo& info = Line(line);
  if (length < 0) {
    if (!text) return;
    length = NulLength(text);
  }
  if (length == 0) return;
  const int needed = info.length + length;
  if (info.capacity < needed) {
    const int capacity = SLineInfo::CapacityFor(needed);
    auto buffer = std::make_unique<char16_t[]>(static_cast<std::size_t>(capacity));  // the old stays on failure
    std::memcpy(buffer.get(), info.text.get(), sizeof(char16_t) * static_cast<std::size_t>(info.length));
    info.text = std::move(buffer);
    info.capacity = capacity;
  }
  std::memcpy(info.text.get() + info.length, text, sizeof(char16_t) * static_cast<std::size_t>(length));
  info.length = needed;
}

// Returns the end of the inserted text. Inserting "x", CR LF, "y" at column 2 of "abcd" leaves
// "abx" and "ycd" and returns column 1 of the second line.
SEditPos CEditorText::Insert(SEditPos pos, std::u16string_view text) {
  SLineInfo& first = Line(pos.line);
  // Copied out first, because the first segment is written over these characters.
  std::u16string tail(first.text.get() + pos.ch, static_cast<std::size_t>(first.length - pos.ch));
  first.length = pos.ch;
  // Segments end at a CR (CR LF counts as one break); the first joins the insertion line.
  std::vector<SLineInfo> added;
  std::size_t seg_start = 0;
  bool first_segment = true;
  // Runs one step past the text, so the piece after the last break counts even when empty: text
  // ending in a break adds an empty line for the tail.
  for (std::size_t idx = 0;; ++idx) {
    const bool at_end = idx == text.size();
    if (!at_end && text[idx] != u'\r') continue;
    const char16_t* seg = text.data() + seg_start;
    const int seg_len = static_cast<int>(idx - seg_start);
    if (first_segment) {
      AppendToLine(pos.line, seg, seg_len);
      first_segment = false;
    } else {
      added.push_back(MakeLine(seg, seg_len));
    }
    if (at_end) break;
    seg_start = idx + 1;
    if (seg_start < text.size() && text[seg_start] == u'\n') ++seg_start;
    // The loop's own increment then lands on the first character of the next segment.
    idx = seg_start - 1;
  }
  const int last_line = pos.line + static_cast<int>(added.size());
  if (!added.empty()) {
    // Room for as many lines again: the next Enter in a long text (the first after it loads)
    // then shifts the lines in place instead of moving them all into freshly mapped memory.
    const std::size_t needed = m_lines.size() + added.size();
    if (m_lines.capacity() < needed) m_lines.reserve(2 * needed);
    m_lines.insert(m_lines.begin() + pos.line + 1, std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
  }
  // Read before the tail is appended, or it would mark the end of the line instead. Lines go by
  // index from here, as the insertion may have invalidated first.
  const SEditPos end{LineLength(last_line), last_line};
  AppendToLine(last_line, tail.data(), static_cast<int>(tail.size()));
  return end;
}

// Expects start not to lie after end. Within one line the ranges overlap, hence memmove.
void CEditorText::Remove(SEditPos start, SEditPos end) {
  SLineInfo& first = Line(start.line);
  if (start.line == end.line) {
    std::memmove(first.text.get() + start.ch, first.text.get() + end.ch,
                 sizeof(char16_t) * static_cast<std::size_t>(first.length - end.ch));
    first.length -= end.ch - start.ch;
    return;
  }
  const SLineInfo& last = Line(end.line);
  // Copied before the erase destroys the line that holds it.
  std::u16string tail(last.text.get() + end.ch, static_cast<std::size_t>(last.length - end.ch));
  m_lines.erase(m_lines.begin() + start.line + 1, m_lines.begin() + end.line + 1);
  Line(start.line).length = start.ch;
  AppendToLine(start.line, tail.data(), static_cast<int>(tail.size()));
}

// Joins lines with CR LF, which Insert splits again, so copied text can be put back unchanged.
CString CEditorText::Copy(SEditPos start, SEditPos end) const {
  std::u16string out;
  if (start.line == end.line) {
    out = LineText(start.line).substr(static_cast<std::size_t>(start.ch), static_cast<std::size_t>(end.ch - start.ch));
    return CString(std::move(out));
  }
  out = LineText(start.line).substr(static_cast<std::size_t>(start.ch));
  for (int line = start.line + 1; line <= end.line; ++line) {
    out += u"\r\n";
    const std::u16string_view text = LineText(line);
    out += line == end.line ? text.substr(0, static_cast<std::size_t>(end.ch)) : text;
  }
  return CString(std::move(out));
}

CString LinesFromOutside(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t idx = 0; idx < text.size(); ++idx) {
    // Only an LF without a CR before it gets one, so existing CR LF pairs are not doubled.
    if (text[idx] == u'\n' && (idx == 0 || text[idx - 1] != u'\r')) out += u'\r';
    out += text[idx];
  }
  return CString(std::move(out));
}

CString LinesToOutside(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t idx = 0; idx < text.size(); ++idx) {
    // Skips the CR of a CR LF pair; a CR on its own is kept.
    if (text[idx] == u'\r' && idx + 1 < text.size() && text[idx + 1] == u'\n') continue;
    out += text[idx];
  }
  return CString(std::move(out));
}
