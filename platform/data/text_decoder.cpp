#include "platform/data/text_decoder.h"

#include "platform/core/code_page.h"
#include "platform/data/connection_string.h"

namespace pelmaris::data {
namespace {

// Bytes at the end of a UTF-8 buffer that start a sequence the buffer does not complete.
size_t IncompleteUtf8Tail(std::string_view bytes) {
  const size_t look = std::min<size_t>(bytes.size(), 3);
  for (size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: keep looking for the lead
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

bool CharsetFromName(std::u16string_view name, Charset& charset) {
  const std::u16string lower = ToLowerAscii(TrimBlanks(name));
  if (lower == u"x-ansi") {
    charset = Charset::Ansi;
  } else if (lower == u"windows-1252" || lower == u"iso-8859-1" || lower == u"ascii" || lower == u"us-ascii") {
    charset = Charset::Windows1252;
  } else if (lower == u"utf-8") {
    charset = Charset::Utf8;
  } else if (lower == u"unicode" || lower == u"utf-16" || lower == u"utf-16le") {
    charset = Charset::Utf16Le;
  } else if (lower == u"utf-16be" || lower == u"unicodefffe") {
    charset = Charset::Utf16Be;
  } else {
    return false;
  }
  return true;
}

TextDecoder::TextDecoder(Charset charset)
    : charset_(charset), code_page_(charset == Charset::Windows1252 ? 1252 : core::AnsiCodePage()) {}

void TextDecoder::Decode(std::string_view bytes, std::u16string& out) {
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_;
    joined += bytes;
    pending_.clear();
    bytes = joined;
  }
  switch (charset_) {
    case Charset::Windows1252:
    case Charset::Ansi: {
      const size_t tail = core::IncompleteCodePageTail(bytes, code_page_);
      pending_.assign(bytes.substr(bytes.size() - tail));
      core::AppendCodePageToUtf16(bytes.substr(0, bytes.size() - tail), code_page_, out);
      return;
    }
    case Charset::Utf8: {
      const size_t tail = IncompleteUtf8Tail(bytes);
      pending_.assign(bytes.substr(bytes.size() - tail));
      const auto complete = bytes.substr(0, bytes.size() - tail);
      if (!core::IsValidUtf8(complete)) failed_ = true;
      out += core::Utf8ToUtf16(complete);
      return;
    }
    case Charset::Utf16Le:
    case Charset::Utf16Be: {
      const size_t even = bytes.size() & ~size_t{1};
      pending_.assign(bytes.substr(even));
      out += charset_ == Charset::Utf16Le ? core::Utf16LeBytesToUtf16(bytes.substr(0, even))
                                          : core::Utf16BeBytesToUtf16(bytes.substr(0, even));
      return;
    }
  }
}

void TextDecoder::Finish(std::u16string& out) {
  if (pending_.empty()) return;
  failed_ = true;
  out += u'\uFFFD';
  pending_.clear();
}

}  // namespace pelmaris::data
