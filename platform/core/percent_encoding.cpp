#include "platform/core/percent_encoding.h"

#include <string>

#include "platform/core/text_codec.h"

namespace pelmaris::core {
namespace {

bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '_' || byte == '.' || byte == '~';
}

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

bool IsAscii(unsigned char byte) { return byte < 0x80; }

CString EncodeAllBut(const CString& text, bool (*keep)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char character : text.ToUtf8()) {
    const auto byte = static_cast<unsigned char>(character);
    if (keep(byte)) {
      encoded += character;
      continue;
    }
    encoded += '%';
    encoded += kHex[byte >> 4];
    encoded += kHex[byte & 0x0F];
  }
  return CString(encoded);
}

}  // namespace

CString PercentEncode(const CString& text) { return EncodeAllBut(text, IsUnreserved); }

CString PercentEncodeNonAscii(const CString& text) { return EncodeAllBut(text, IsAscii); }

CString PercentDecode(const CString& text) {
  const std::string raw = text.ToUtf8();
  std::string decoded;
  for (std::size_t pos = 0; pos < raw.size(); ++pos) {
    if (raw[pos] == '%' && pos + 2 < raw.size()) {
      const int high = HexValue(raw[pos + 1]);
      const int low = HexValue(raw[pos + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        pos += 2;
        continue;
      }
    }
    decoded += raw[pos];
  }
  return CString(Wtf8ToUtf16(decoded));
}

CString FileUrlFromPath(const CString& path) {
  CString url = u"file://";
  int start = 0;
  while (start <= path.GetLength()) {
    int slash = path.Find(u'/', start);
    if (slash < 0) slash = path.GetLength();
    url += PercentEncode(path.Mid(start, slash - start));
    if (slash < path.GetLength()) url += u'/';
    start = slash + 1;
  }
  return url;
}

}  // namespace pelmaris::core
