#include "platform/olap/olap_text.h"

#include <optional>

#include "platform/olap/cube_model.h"
#include "platform/core/text_codec.h"

namespace pelmaris::olap {

std::string ToUtf8(std::u16string_view text) { return core::Utf16ToUtf8(text); }

std::u16string FromUtf8(std::string_view text) { return core::Wtf8ToUtf16(text); }

std::u16string Bracket(std::u16string_view name) {
  std::u16string out;
  AppendBracketed(name, out);
  return out;
}

void AppendBracketed(std::u16string_view name, std::u16string& out) {
  out += u'[';
  for (char16_t ch : name) {
    out += ch;
    if (ch == u']') out += u']';
  }
  out += u']';
}

namespace {

// The part starting at `pos`, or nullopt when it is not well formed there.
std::optional<UniqueNamePart> ReadPart(std::u16string_view text, std::size_t pos) {
  UniqueNamePart part;
  part.begin = pos;
  if (pos < text.size() && text[pos] == u'[') {
    part.bracketed = true;
    for (++pos;; ++pos) {
      if (pos >= text.size()) return std::nullopt;
      if (text[pos] != u']') {
        part.name += text[pos];
      } else if (pos + 1 < text.size() && text[pos + 1] == u']') {
        part.name += u']';
        ++pos;
      } else {
        break;
      }
    }
    part.end = pos + 1;
    return part;
  }
  while (pos < text.size() && text[pos] != u'.') part.name += text[pos++];
  if (part.name.empty()) return std::nullopt;
  part.end = pos;
  return part;
}

}  // namespace

std::vector<UniqueNamePart> SplitUniqueName(std::u16string_view text, bool& whole) {
  std::vector<UniqueNamePart> parts;
  whole = false;
  std::size_t pos = 0;
  bool key = false;
  for (;;) {
    std::optional<UniqueNamePart> part = ReadPart(text, pos);
    if (!part) return parts;
    part->key = key;
    pos = part->end;
    parts.push_back(std::move(*part));
    if (pos == text.size()) {
      whole = true;
      return parts;
    }
    if (text[pos] != u'.') return parts;
    ++pos;
    key = pos < text.size() && text[pos] == u'&';
    if (key) ++pos;
  }
}

void ThrowAmbiguousName(std::u16string_view name, const std::vector<std::u16string>& matches) {
  std::string list;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (i > 0) list += i + 1 == matches.size() ? " and " : ", ";
    list += ToUtf8(matches[i]);
  }
  throw CubeError("The name " + ToUtf8(Bracket(name)) + " matches " + list +
                  " only without regard to case; write it as one of them.");
}

}  // namespace pelmaris::olap
