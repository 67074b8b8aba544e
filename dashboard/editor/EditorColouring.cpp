#include "dashboard/editor/EditorColouring.h"

#include <string_view>

#include "dashboard/editor/EditorTypes.h"

namespace {

int StartColour(std::uint32_t state) {
  if (state & (kStateLineComment | kStateBlockComment)) return kColourComment;
  if (state & kStateBracket) return kColourString;
  if (state & kStateBit2) return kColourState2;
  return kColourNormal;
}

class LineColourer {
 public:
  LineColourer(std::uint32_t state, char16_t* text, int length, const CKeywordList& keywords,
               std::vector<SColourBlock>* blocks)
      : m_state(state), m_text(text), m_length(length), m_keywords(keywords), m_blocks(blocks) {}

  std::uint32_t Run() {
    AddBlock(0, StartColour(m_state));
    for (int idx = 0; idx < m_length; ++idx) {
      if (!Step(idx)) break;
    }
    ClassifyWord();
    return m_text[m_length - 1] == u'\\' ? m_state : (m_state & kStateBlockComment);
  }

 private:
  // False ends the walk.
  bool Step(int idx) {
    const char16_t c = m_text[idx];
    if (m_state & kStateLineComment) {
      AddBlock(idx, kColourComment);
      return false;
    }
    if (m_state & kStateBracket) {
      if (c == u']') {
        m_state &= ~kStateBracket;
        AddBlock(idx + 1, StartColour(m_state));
      }
      return true;
    }
    const char16_t prev = idx > 0 ? m_text[idx - 1] : 0;
    if (c == u'*' && prev == u'/') {
      ClassifyWord();
      m_state |= kStateBlockComment;
      m_opening_star = idx;
      AddBlock(idx - 1, kColourComment);
      return true;
    }
    if (c == u'/' && prev == u'*' && (m_state & kStateBlockComment) && idx - 1 != m_opening_star) {
      ClassifyWord();
      m_state &= ~kStateBlockComment;
      AddBlock(idx + 1, StartColour(m_state));
      return true;
    }
    if (c == u'[') {
      ClassifyWord();
      m_state |= kStateBracket;
      AddBlock(idx, kColourString);
      return true;
    }
    if (c == u'\'') {
      ClassifyWord();
      m_state |= kStateLineComment;
      AddBlock(idx, kColourComment);
      return false;
    }
    if (IsWordChar(c) || c == u'.') {
      if (m_word_start < 0) m_word_start = idx;
      m_word_end = idx + 1;
      return true;
    }
    ClassifyWord();
    AddBlock(idx, StartColour(m_state));
    return true;
  }

  void AddBlock(int start, int colour) {
    if (!m_blocks || start >= m_length) return;
    if (!m_blocks->empty()) {
      SColourBlock& last = m_blocks->back();
      if (start < last.start) return;
      if (start == last.start) {
        last.colour = colour;
        if (m_blocks->size() > 1 && (*m_blocks)[m_blocks->size() - 2].colour == colour) m_blocks->pop_back();
        return;
      }
      if (last.colour == colour) return;  // the running block goes on
    }
    m_blocks->push_back({start, colour});
  }

  void ClassifyWord() {
    if (m_word_start < 0) return;
    const int start = m_word_start;
    const std::u16string_view word(m_text + start, static_cast<std::size_t>(m_word_end - start));
    m_word_start = -1;
    if (IsRemComment(start, word)) {
      m_text[start] = u'R';
      m_text[start + 1] = u'e';
      m_text[start + 2] = u'm';
      m_state |= kStateLineComment;
      AddBlock(start, kColourComment);
    } else if (m_keywords.IsKeyword(word)) {
      AddBlock(start, kColourKeyword);
    } else if (IsNumber(word)) {
      AddBlock(start, kColourNumber);
    }
  }

  // "Rem" with only blanks and tabs before it, or a colon after optional blanks and tabs.
  bool IsRemComment(int start, std::u16string_view word) const {
    if (word.size() != 3 || ToUpperAscii(word[0]) != u'R' || ToUpperAscii(word[1]) != u'E' ||
        ToUpperAscii(word[2]) != u'M')
      return false;
    int idx = start - 1;
    while (idx >= 0 && (m_text[idx] == u' ' || m_text[idx] == u'\t')) --idx;
    return idx < 0 || m_text[idx] == u':';
  }

  static bool IsNumber(std::u16string_view word) {
    if (word.empty() || word[0] < u'0' || word[0] > u'9') return false;
    for (char16_t c : word.substr(1)) {
      const bool ok = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e';
      if (!ok) return false;
    }
    return true;
  }

  std::uint32_t m_state;
  char16_t* m_text;
  int m_length;
  const CKeywordList& m_keywords;
  std::vector<SColourBlock>* m_blocks;
  int m_word_start = -1;
  int m_word_end = -1;
  int m_opening_star = -1;  // "/*/" does not close the comment it opens
};

}  // namespace

std::uint32_t ColourLine(std::uint32_t state, char16_t* text, int length, const CKeywordList& keywords,
                         std::vector<SColourBlock>* blocks) {
  if (blocks) blocks->clear();
  if (length <= 0) return state & kStateBlockComment;
  return LineColourer(state, text, length, keywords, blocks).Run();
}
