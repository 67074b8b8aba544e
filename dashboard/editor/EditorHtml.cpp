// The selection as coloured HTML in the clipboard's "HTML Format".
#include <cstdio>
#include <string>

#include "dashboard/editor/EditorCore.h"

namespace {

// The four zero fields are eight characters wide, so CopyAsHtml can overwrite them once the sizes
// are known without shifting the bytes behind them.
constexpr char kHeader[] =
    "Version:0.9\r\nStartHTML:00000000\r\nEndHTML:00000000\r\nStartFragment:00000000\r\nEndFragment:00000000\r\n"
    "<html><body>\r\n<!--StartFragment -->\r\n";
constexpr char kFooter[] = "<!--EndFragment-->\r\n</body>\r\n</html>";

// Tabs to spaces up to the next multiple of tab_size from the start of the text, then the
// characters HTML would read otherwise.
std::u16string BlockText(std::u16string_view text, int tab_size) {
  std::u16string expanded;
  for (char16_t c : text) {
    if (c == u'\t') {
      // A tab at a multiple of tab_size still yields a full step: with size 4, "ab" plus a tab
      // adds 2 spaces, "abcd" plus a tab adds 4. The modulo needs tab_size to be nonzero.
      expanded.append(static_cast<std::size_t>(tab_size - static_cast<int>(expanded.size()) % tab_size), u' ');
    } else {
      expanded += c;
    }
  }
  std::u16string out;
  // A second pass, so that the spaces a tab became are turned into entities as well.
  for (char16_t c : expanded) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u' ': out += u"&ensp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// "#RRGGBB" of a COLORREF (0x00BBGGRR).
std::u16string HexColour(COLORREF colour) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out = u"#";
  // Red sits in the low byte, so taking the bytes from the bottom up gives RGB order: 0xFF0000
  // becomes "#0000FF".
  for (int shift : {0, 8, 16}) {
    const unsigned part = (colour >> shift) & 0xFF;
    out += kDigits[part >> 4];
    out += kDigits[part & 0xF];
  }
  return out;
}

void PutNumber(std::string& data, std::size_t at, std::size_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08zu", value);
  data.replace(at, 8, digits, 8);
}

}  // namespace

// Builds the body in UTF-16 and converts it before any offset is taken, because the header counts
// bytes of the UTF-8 data.
std::string CEditorCore::CopyAsHtml() {
  std::u16string body = u"<font style=\"font-family:" + m_strFontFace.Str() + u";font-size:" +
                        CString(std::to_string(m_nFontPoints)).Str() + u"pt;\">";
  const SEditPos sel_start = m_ptOrderedSelStart, sel_end = m_ptOrderedSelEnd;
  std::size_t selected = 0;
  for (int line = sel_start.line; line <= sel_end.line && line < LineCount(); ++line) selected += LineLength(line) + 4;
  body.reserve(selected * 7 + 64);  // markup runs to several times the text; one allocation
  std::vector<SColourBlock> blocks;
  for (int line = sel_start.line; line <= sel_end.line && line < LineCount(); ++line) {
    const int length = LineLength(line);
    if (length > 0) ColourLineForPaint(line, blocks);
    const std::u16string_view text = LineText(line);
    const int from = line == sel_start.line ? sel_start.ch : 0;
    const int to = line == sel_end.line ? sel_end.ch : length;
    // An empty line never refills blocks, so the length test keeps the previous line's blocks from
    // being used for it.
    for (std::size_t idx = 0; length > 0 && idx < blocks.size(); ++idx) {
      const int start = std::max(blocks[idx].start, from);
      // A block runs to the start of the next one, or to the line's end, and is clipped to the
      // selection. With blocks at 0 and 7 and columns 3 to 9 selected, the pieces are 3 to 7 and 7
      // to 9.
      const int end = std::min(idx + 1 < blocks.size() ? blocks[idx + 1].start : length, to);
      if (start >= end) continue;
      body += u"<font style=\"color:";
      body += HexColour(ColourOf(blocks[idx].colour));
      body += u";\">";
      body += BlockText(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
                        m_settings.tab_size);
      body += u"</font>";
    }
    body += u"<BR>";
  }
  body += u"</font>";
  std::string data = kHeader;
  data += CString(std::move(body)).ToUtf8();
  data += "\r\n";
  // Taken before the footer is added, so it is the offset of the end marker the footer begins
  // with.
  const std::size_t end_fragment = data.size();
  data += kFooter;
  PutNumber(data, data.find("StartHTML:") + 10, data.find("<html>"));
  PutNumber(data, data.find("EndHTML:") + 8, data.size());
  PutNumber(data, data.find("StartFragment:") + 14, data.find("<!--StartFragment"));
  PutNumber(data, data.find("EndFragment:") + 12, end_fragment);
  return data;
}
