#include "platform/core/text_codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/core/code_page.h"
#include "platform/core/long_text.h"

namespace pelmaris::core {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the unassigned ones keep their C1 value as Windows does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes one UTF-8 sequence at bytes[pos]; returns its length, 0 when invalid. With
// `surrogates` (WTF-8), half a surrogate pair in three bytes is valid too.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t pos, char32_t& code_point, bool surrogates = false) {
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  std::size_t length = 0;
  char32_t min_value = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min_value = 0x80, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min_value = 0x800, code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min_value = 0x10000, code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (pos + length > bytes.size()) return 0;
  for (std::size_t idx = 1; idx < length; ++idx) {
    const auto next = static_cast<unsigned char>(bytes[pos + idx]);
    if ((next & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  if (code_point < min_value || code_point > 0x10FFFF) return 0;
  if (!surrogates && (IsHighSurrogate(code_point) || IsLowSurrogate(code_point))) return 0;
  return length;
}

// The bytes of the longest start of a well-formed sequence at bytes[pos], at least one: what
// one U+FFFD stands for where a sequence is broken or cut short (the Unicode standard's
// practice, which other readers follow too).
std::size_t IllFormedLength(std::string_view bytes, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
  // The second byte's range keeps out overlong forms, surrogates and what lies beyond U+10FFFF.
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  std::size_t taken = 1;
  for (; taken < length && pos + taken < bytes.size(); ++taken) {
    const auto next = static_cast<unsigned char>(bytes[pos + taken]);
    if (next < low || next > high) break;
    low = 0x80;
    high = 0xBF;
  }
  return taken;
}

void AppendUtf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
    return;
  }
  code_point -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
}


// Calls visit(code_point) for each code point of UTF-16 text; unpaired surrogates
// arrive as U+FFFD, or with `surrogates` (WTF-8) as themselves.
template <class Visit>
void ForEachCodePoint(std::u16string_view text, Visit visit, bool surrogates = false) {
  for (std::size_t idx = 0; idx < text.size(); ++idx) {
    const char32_t unit = text[idx];
    if (IsHighSurrogate(unit) && idx + 1 < text.size() && IsLowSurrogate(text[idx + 1])) {
      visit(0x10000 + ((unit - 0xD800) << 10) + (text[idx + 1] - 0xDC00));
      ++idx;
    } else if (!surrogates && (IsHighSurrogate(unit) || IsLowSurrogate(unit))) {
      visit(kReplacement);
    } else {
      visit(unit);
    }
  }
}

std::u16string BytesToUtf16(std::string_view bytes, bool big_endian) {
  // Sized once and filled by index: the loop then compiles to vector code.
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t idx = 0; idx < out.size(); ++idx) {
    const auto first = static_cast<unsigned char>(bytes[2 * idx]);
    const auto second = static_cast<unsigned char>(bytes[2 * idx + 1]);
    out[idx] = static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  return out;
}

std::string Utf16ToBytes(std::u16string_view text, bool big_endian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
  }
  return out;
}


std::size_t Utf8Length(char32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  return code_point < 0x10000 ? 3 : 4;
}

char* WriteUtf8(char* next, char32_t code_point) {
  if (code_point < 0x80) {
    *next++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *next++ = static_cast<char>(0xC0 | (code_point >> 6));
    *next++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *next++ = static_cast<char>(0xE0 | (code_point >> 12));
    *next++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *next++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *next++ = static_cast<char>(0xF0 | (code_point >> 18));
    *next++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *next++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *next++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return next;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t code_point) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(WriteUtf8(bytes, code_point) - bytes));
}

namespace {

bool IsWellFormed(std::string_view bytes, bool surrogates) {
  char32_t code_point = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length = DecodeUtf8(bytes, pos, code_point, surrogates);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::u16string DecodeUtf8Text(std::string_view bytes, bool surrogates) {
  // Most narrow text (numbers, names, SQL) is plain ASCII, which needs no decoding.
  if (std::all_of(bytes.begin(), bytes.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
    return std::u16string(bytes.begin(), bytes.end());
  }
  if (!IsWellFormed(bytes, surrogates)) return Windows1252ToUtf16(bytes);
  std::u16string out;
  out.reserve(bytes.size());
  char32_t code_point = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    pos += DecodeUtf8(bytes, pos, code_point, surrogates);
    AppendUtf16(out, code_point);
  }
  return out;
}

std::string EncodeUtf8Text(std::u16string_view text, bool surrogates) {
  // Sized first and written by pointer: a page of many megabytes converts without a check per byte.
  std::size_t length = 0;
  ForEachCodePoint(text, [&length](char32_t code_point) { length += Utf8Length(code_point); }, surrogates);
  std::string out;
  ReserveLongText(out, length);
  out.resize(length);
  char* next = out.data();
  ForEachCodePoint(text, [&next](char32_t code_point) { next = WriteUtf8(next, code_point); }, surrogates);
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) { return IsWellFormed(bytes, false); }

std::u16string Utf8ToUtf16(std::string_view bytes) { return DecodeUtf8Text(bytes, false); }

std::u16string Wtf8ToUtf16(std::string_view bytes) { return DecodeUtf8Text(bytes, true); }

namespace {

std::size_t AppendUtf8Prefix(std::string_view bytes, std::size_t max_units, std::u16string& out) {
  out.reserve(out.size() + std::min(bytes.size(), max_units));
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < bytes.size() && units < max_units) {
    char32_t code_point = 0;
    std::size_t length = DecodeUtf8(bytes, pos, code_point);
    if (length == 0) {
      code_point = kReplacement;
      length = IllFormedLength(bytes, pos);
    }
    const std::size_t needs = code_point < 0x10000 ? 1 : 2;
    if (units > 0 && units + needs > max_units) break;
    AppendUtf16(out, code_point);
    units += needs;
    pos += length;
  }
  return pos;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) { return EncodeUtf8Text(text, false); }

std::string Utf16ToWtf8(std::u16string_view text) { return EncodeUtf8Text(text, true); }

std::wstring Utf16ToWide(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  ForEachCodePoint(text, [&out](char32_t code_point) { out.push_back(static_cast<wchar_t>(code_point)); });
  return out;
}

std::u16string WideToUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const wchar_t wide : text) {
    const auto code_point = static_cast<char32_t>(wide);
    const bool valid = code_point <= 0x10FFFF && !IsHighSurrogate(code_point) && !IsLowSurrogate(code_point);
    AppendUtf16(out, valid ? code_point : kReplacement);
  }
  return out;
}

std::u16string Windows1252ToUtf16(std::string_view bytes) {
  std::u16string out;
  AppendWindows1252ToUtf16(bytes, out);
  return out;
}

void AppendWindows1252ToUtf16(std::string_view bytes, std::u16string& out) {
  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  char16_t* const dest = out.data() + start;
  const auto* const src = reinterpret_cast<const unsigned char*>(bytes.data());
  // Large files are read through here, mostly plain ASCII: eight such bytes are widened at
  // once, the others one by one (Windows-1252 maps 0x80..0x9F away from Latin-1).
  for (std::size_t idx = 0; idx < bytes.size();) {
    std::uint64_t word = 0x8080808080808080ull;
    if (idx + 8 <= bytes.size()) std::memcpy(&word, src + idx, 8);
    if ((word & 0x8080808080808080ull) == 0) {
      for (std::size_t k = 0; k < 8; ++k) dest[idx + k] = src[idx + k];
      idx += 8;
      continue;
    }
    const unsigned char value = src[idx];
    dest[idx++] = (value & 0xE0) == 0x80 ? kCp1252High[value - 0x80] : value;
  }
}

std::string Utf16ToWindows1252(std::u16string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  ForEachCodePoint(text, [&](char32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
      out.push_back(static_cast<char>(code_point));
      return;
    }
    for (std::size_t idx = 0; idx < kCp1252High.size(); ++idx) {
      if (kCp1252High[idx] == code_point) {
        out.push_back(static_cast<char>(0x80 + idx));
        return;
      }
    }
    out.push_back(replacement);
  });
  return out;
}

std::u16string Utf16LeBytesToUtf16(std::string_view bytes) { return BytesToUtf16(bytes, false); }
std::u16string Utf16BeBytesToUtf16(std::string_view bytes) { return BytesToUtf16(bytes, true); }
std::string Utf16ToUtf16LeBytes(std::u16string_view text) { return Utf16ToBytes(text, false); }
std::string Utf16ToUtf16BeBytes(std::u16string_view text) { return Utf16ToBytes(text, true); }

ByteOrderMark DetectByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {TextEncoding::Utf8, 3};
  if (bytes.starts_with("\xFF\xFE")) return {TextEncoding::Utf16Le, 2};
  if (bytes.starts_with("\xFE\xFF")) return {TextEncoding::Utf16Be, 2};
  return {TextEncoding::Ansi, 0};
}

std::string ByteOrderMarkBytes(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return "\xEF\xBB\xBF";
    case TextEncoding::Utf16Le: return "\xFF\xFE";
    case TextEncoding::Utf16Be: return "\xFE\xFF";
    case TextEncoding::Ansi: case TextEncoding::Windows1252: break;
  }
  return {};
}

std::u16string DecodeText(std::string_view bytes) {
  const ByteOrderMark mark = DetectByteOrderMark(bytes);
  const std::string_view body = bytes.substr(mark.length);
  switch (mark.encoding) {
    case TextEncoding::Utf16Le: return Utf16LeBytesToUtf16(body);
    case TextEncoding::Utf16Be: return Utf16BeBytesToUtf16(body);
    case TextEncoding::Utf8: return Utf8ToUtf16(body);
    case TextEncoding::Ansi: case TextEncoding::Windows1252: break;
  }
  return IsValidUtf8(body) ? Utf8ToUtf16(body) : AnsiToUtf16(body);
}

std::size_t AppendDecodedPrefix(std::string_view bytes, TextEncoding encoding, std::size_t max_units, std::u16string& out) {
  switch (encoding) {
    case TextEncoding::Utf8: return AppendUtf8Prefix(bytes, max_units, out);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
      const std::size_t units = std::min(max_units, bytes.size() / 2);
      out += BytesToUtf16(bytes.substr(0, 2 * units), encoding == TextEncoding::Utf16Be);
      if (units == max_units || bytes.size() == 2 * units) return 2 * units;
      out.push_back(static_cast<char16_t>(kReplacement));  // a last byte without its pair
      return bytes.size();
    }
    case TextEncoding::Windows1252: return AppendCodePagePrefix(bytes, 1252, max_units, out);
    case TextEncoding::Ansi: break;
  }
  return AppendCodePagePrefix(bytes, AnsiCodePage(), max_units, out);
}

std::string EncodeText(std::u16string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return Utf16ToUtf8(text);
    case TextEncoding::Utf16Le: return Utf16ToUtf16LeBytes(text);
    case TextEncoding::Utf16Be: return Utf16ToUtf16BeBytes(text);
    case TextEncoding::Windows1252: return Utf16ToWindows1252(text);
    case TextEncoding::Ansi: break;
  }
  return Utf16ToAnsi(text);
}

}  // namespace pelmaris::core
