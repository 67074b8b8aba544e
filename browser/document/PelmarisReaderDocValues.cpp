// Cell values, number formatting, link values, and the charts' palette and axis step.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "browser/document/PelmarisReaderDoc.h"
#include "platform/core/text_codec.h"
#include "platform/core/ui_services.h"

using pelmaris::core::Variant;
using pelmaris::core::VarType;

namespace {

constexpr COLORREF Rgb(std::uint32_t rrggbb) {
  return (rrggbb >> 16 & 0xFF) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16;
}

// Repeated colours (3 and 17, 1 and 37, 9 and 46, 40 and 50) are part of the sequence users see.
constexpr std::array<COLORREF, 55> kPalette{
    Rgb(0x9999FF), Rgb(0x993366), Rgb(0xFFFFCC), Rgb(0xCCFFFF), Rgb(0x660066), Rgb(0xFF8080), Rgb(0x0066CC),
    Rgb(0xCCCCFF), Rgb(0x000080), Rgb(0xFF00FF), Rgb(0xFFFF00), Rgb(0x00FFFF), Rgb(0x800080), Rgb(0x800000),
    Rgb(0x008080), Rgb(0x0000FF), Rgb(0x00CCFF), Rgb(0xCCFFFF), Rgb(0xCCFFCC), Rgb(0xFFFF99), Rgb(0x99CCFF),
    Rgb(0xFF99CC), Rgb(0xCC99FF), Rgb(0xFFCC99), Rgb(0x3366FF), Rgb(0x33CCCC), Rgb(0x99CC00), Rgb(0xFFCC00),
    Rgb(0xFF9900), Rgb(0xFF6600), Rgb(0x666699), Rgb(0x969696), Rgb(0x003366), Rgb(0x339966), Rgb(0x003300),
    Rgb(0x333300), Rgb(0x993300), Rgb(0x993366), Rgb(0x333399), Rgb(0x333333), Rgb(0x000000), Rgb(0xFFFFFF),
    Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x0000FF), Rgb(0xFFFF00), Rgb(0xFF00FF), Rgb(0x00FFFF), Rgb(0x800000),
    Rgb(0x008000), Rgb(0x000000), Rgb(0x808000), Rgb(0x800080), Rgb(0x008080), Rgb(0xC0C0C0)};

// Separators go before every third digit from the right, never right after a minus sign.
CString GroupThousands(const CString& digits, const CString& separator) {
  const int length = digits.GetLength();
  CString grouped;
  for (int index = 0; index < length; ++index) {
    if (index > 0 && (length - index) % 3 == 0 && digits[index - 1] != u'-') grouped += separator;
    grouped += digits[index];
  }
  return grouped;
}

bool IsValidUtf16(const CString& text) {
  const int length = text.GetLength();
  for (int index = 0; index < length; ++index) {
    const char16_t unit = text[index];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (index + 1 >= length || text[index + 1] < 0xDC00 || text[index + 1] > 0xDFFF) return false;
      ++index;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool IsKeptInLink(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
         byte == '_' || byte == '.';
}

}  // namespace

bool CPelmarisReaderDoc::IsNumericVariant(const Variant& value) {
  switch (value.Type()) {
    case VarType::I1:
    case VarType::UI1:
    case VarType::I2:
    case VarType::UI2:
    case VarType::I4:
    case VarType::UI4:
    case VarType::UI8:
    case VarType::R4:
    case VarType::R8: return true;
    default: return false;
  }
}

double CPelmarisReaderDoc::VariantToDouble(const Variant& value) {
  switch (value.Type()) {
    case VarType::I1:
    case VarType::UI1:
    case VarType::I2:
    case VarType::UI2:
    case VarType::I4:
    case VarType::UI4: return static_cast<double>(value.Int());
    case VarType::UI8: {
      const std::uint64_t bits = value.GetUI8();
      const double low = static_cast<double>(static_cast<std::int64_t>(bits & 0x7FFFFFFFFFFFFFFFull));
      return (bits >> 63) ? low + 9223372036854775808.0 : low;
    }
    case VarType::R4:
    case VarType::R8: return value.Real();
    default: return 0;
  }
}

CString CPelmarisReaderDoc::FormatNumber(double value, int decimals, bool remove_trailing_zeros,
                                         bool group_thousands) const {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  CString text(buffer);
  const int point = text.Find(u'.');
  if (point < 1) return group_thousands ? GroupThousands(text, m_strThousandsSeparator) : text;
  if (remove_trailing_zeros) {
    int end = text.GetLength();
    while (end > point + 1 && text[end - 1] == u'0') --end;
    if (end == point + 1) end = point;
    text = text.Left(end);
  }
  text.Replace(u".", m_strDecimalSeparator);
  if (!group_thousands) return text;
  return GroupThousands(text.Left(point), m_strThousandsSeparator) + text.Mid(point);
}

std::optional<CString> CPelmarisReaderDoc::TryEncodeLinkValue(const CString& text) {
  const int nul = text.Find(u'\0');
  const CString value = nul >= 0 ? text.Left(nul) : text;
  if (!IsValidUtf16(value)) return std::nullopt;
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string encoded;
  for (const unsigned char byte : pelmaris::core::Utf16ToUtf8(value.Str())) {
    if (IsKeptInLink(byte)) {
      encoded += static_cast<char16_t>(byte);
    } else {
      encoded += {u'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return CString(std::move(encoded));
}

CString CPelmarisReaderDoc::EncodeLinkValue(const CString& text) {
  if (std::optional<CString> encoded = TryEncodeLinkValue(text)) return *encoded;
  const int nul = text.Find(u'\0');
  AfxMessageBox(u"Could not convert the following string to UTF8:\r\n" + (nul >= 0 ? text.Left(nul) : text), MB_OK);
  return {};
}

COLORREF CPelmarisReaderDoc::NextChartColor(unsigned& color_index) {
  if (color_index < kPalette.size()) return kPalette[color_index++];
  const unsigned red = static_cast<unsigned>(std::rand()) % 256;
  const unsigned green = static_cast<unsigned>(std::rand()) % 256;
  const unsigned blue = static_cast<unsigned>(std::rand()) % 256;
  return red | green << 8 | blue << 16;
}

int CPelmarisReaderDoc::RoundToNiceStep(double x) {
  int step = static_cast<int>(x);
  if (x > step + 0.5) ++step;
  switch (step) {
    case 0: return 1;
    case 3: return 2;
    case 4:
    case 6:
    case 7: return 5;
    case 8:
    case 9: return 10;
    default: return step;
  }
}
