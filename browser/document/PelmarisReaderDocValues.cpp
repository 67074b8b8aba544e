// Cell values, number formatting, link values, and the charts' palette and axis step.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browser/document/PelmarisReaderDoc.h"
#include "platform/core/text_codec.h"
#include "platform/core/ui_services.h"
#include "platform/olap/mdx/number_format.h"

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

bool IsKeptInLink(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
         byte == '_' || byte == '.';
}

// Bytes, or ASCII units taken as their bytes; encoded in one piece, as a long page's links add up.
template <class Bytes>
void AppendPercentEncoded(std::u16string& link, const Bytes& bytes) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  const std::size_t start = link.size();
  link.resize(start + 3 * bytes.size());
  char16_t* out = link.data() + start;
  for (const auto unit : bytes) {
    const auto byte = static_cast<unsigned char>(unit);
    if (IsKeptInLink(byte)) {
      *out++ = static_cast<char16_t>(byte);
    } else {
      *out++ = u'%';
      *out++ = kHex[byte >> 4];
      *out++ = kHex[byte & 15];
    }
  }
  link.resize(static_cast<std::size_t>(out - link.data()));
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

// Through the cube's own number format, which lays out the Double's shortest round-trip digits:
// a large value shows no digit the Double does not hold.
CString CPelmarisReaderDoc::FormatNumber(double value, int decimals, bool remove_trailing_zeros,
                                         bool group_thousands) const {
  if (!std::isfinite(value)) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return CString(buffer);
  }
  std::string format = group_thousands ? "#,##0" : "0";
  if (decimals > 0) format += "." + std::string(static_cast<std::size_t>(decimals), remove_trailing_zeros ? '#' : '0');
  const pelmaris::olap::mdx::NumberSymbols symbols{m_strDecimalSeparator.ToUtf8(), m_strThousandsSeparator.ToUtf8(), "$"};
  std::string text = pelmaris::olap::mdx::FormatNumber(value, format, symbols);
  // "#.##" keeps its point when no decimal shows.
  if (text.ends_with(symbols.decimal)) text.resize(text.size() - symbols.decimal.size());
  return CString(text);
}

bool CPelmarisReaderDoc::AppendEncodedLinkValue(std::u16string& link, const CString& text) {
  std::u16string_view value = text.Str();
  value = value.substr(0, value.find(u'\0'));
  // A name of ASCII alone is its UTF-8 bytes already: a long page's links skip the conversion.
  // Half a surrogate pair, which a UTF-16 source may hold, goes as its WTF-8 bytes, which the
  // link handlers' decoder turns back into that very unit.
  if (std::all_of(value.begin(), value.end(), [](char16_t unit) { return unit < 0x80; })) {
    AppendPercentEncoded(link, value);
  } else {
    AppendPercentEncoded(link, pelmaris::core::Utf16ToWtf8(value));
  }
  return true;
}

CString CPelmarisReaderDoc::EncodeLinkValue(const CString& text) {
  std::u16string encoded;
  AppendEncodedLinkValue(encoded, text);
  return CString(std::move(encoded));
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
