#include "platform/core/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/locale.h"
#include "platform/core/text_codec.h"

namespace pelmaris::core {
namespace {

constexpr int kWesternEuropean = 1252;

struct LanguagePage {
  std::string_view language;
  int code_page;
};

// Windows' code page for a desktop's language; the Chinese ones depend on the territory.
constexpr LanguagePage kLanguagePages[] = {
    {"cs", 1250}, {"pl", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250}, {"hu", 1250}, {"ro", 1250}, {"sq", 1250},
    {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251}, {"el", 1253},
    {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257},
    {"lt", 1257}, {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949},
};

bool IsKnownCodePage(int code_page) {
  switch (code_page) {
    case 874: case 932: case 936: case 949: case 950: case 1250: case 1251: case 1253: case 1254: case 1255:
    case 1256: case 1257: case 1258: return true;
    default: return false;
  }
}

bool IsMultibyte(int code_page) { return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950; }

bool IsLeadByte(unsigned char byte, int code_page) {
  if (code_page == 932) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return byte >= 0x81 && byte <= 0xFE;
}

bool IsTrailByte(unsigned char byte, int code_page) {
  switch (code_page) {
    case 932: return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
    case 936: return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
    case 949: return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A) || (byte >= 0x81 && byte <= 0xFE);
    default: return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE);  // 950
  }
}

// The bytes the character at the start of bytes takes: a lead byte and a byte that can end its
// pair are one character, whether the pair means anything or not; any other byte is one alone.
// Decoding and chunking both go by this, so a bad pair never takes the next character along and
// reads the same wherever a chunk ends.
std::size_t CharacterLength(std::string_view bytes, int code_page) {
  const bool pair = bytes.size() >= 2 && IsLeadByte(static_cast<unsigned char>(bytes[0]), code_page) &&
                    IsTrailByte(static_cast<unsigned char>(bytes[1]), code_page);
  return pair ? 2 : 1;
}

std::string IconvName(int code_page) { return "CP" + std::to_string(code_page); }

struct ByteCharacter {
  unsigned char byte;
  char16_t character;
};

// Single bytes of code page 932 that the C library's converter leaves out and Windows' table
// gives a character: 0x80 itself, the rest to the private use area. Read and written both ways.
constexpr ByteCharacter kWindowsOnly932[] = {
    {0x80, u'\u0080'}, {0xA0, u'\uF8F0'}, {0xFD, u'\uF8F1'}, {0xFE, u'\uF8F2'}, {0xFF, u'\uF8F3'},
};

std::span<const ByteCharacter> WindowsOnlySingles(int code_page) {
  if (code_page == 932) return kWindowsOnly932;
  return {};
}

// One conversion descriptor, closed on scope exit.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : handle_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  // Converts as much as it can; errno tells why it stopped when the result is -1.
  std::size_t Convert(const char*& in, std::size_t& in_left, char*& out, std::size_t& out_left) {
    return iconv(handle_, const_cast<char**>(&in), &in_left, &out, &out_left);
  }
  void Flush(char*& out, std::size_t& out_left) { iconv(handle_, nullptr, nullptr, &out, &out_left); }
  void Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t handle_;
};

// A single-byte code page both ways, read from the converter byte by byte once.
struct SingleByteTable {
  std::array<char16_t, 256> characters{};
  std::unordered_map<char16_t, char> bytes;
};

SingleByteTable BuildTable(int code_page) {
  SingleByteTable table;
  Converter converter("UTF-16LE", IconvName(code_page));
  for (int value = 0; value < 256; ++value) {
    table.characters[static_cast<std::size_t>(value)] = static_cast<char16_t>(value);  // unassigned
    const char byte = static_cast<char>(value);
    const char* in = &byte;
    std::size_t in_left = 1;
    char out[8];
    char* out_end = out;
    std::size_t out_left = sizeof out;
    const bool done = converter.ok() && converter.Convert(in, in_left, out_end, out_left) != static_cast<std::size_t>(-1);
    if (converter.ok()) converter.Flush(out_end, out_left);  // Vietnamese letters wait for a mark
    if (done && out_end - out == 2) {
      table.characters[static_cast<std::size_t>(value)] =
          static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
    }
  }
  for (int value = 255; value >= 0; --value) table.bytes[table.characters[static_cast<std::size_t>(value)]] = static_cast<char>(value);
  return table;
}

// A page's table, built on first use and kept for the process.
template <class Table>
const Table& CachedTable(int code_page, Table (*build)(int)) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<Table>> tables;
  const std::lock_guard lock(mutex);
  std::unique_ptr<Table>& table = tables[code_page];
  if (!table) table = std::make_unique<Table>(build(code_page));
  return *table;
}

const SingleByteTable& TableOf(int code_page) { return CachedTable(code_page, BuildTable); }

// One character of a converter's output when it is exactly one UTF-16 unit; U+FFFD otherwise.
char16_t ConvertOne(Converter& converter, std::string_view bytes) {
  const char* in = bytes.data();
  std::size_t in_left = bytes.size();
  char out[8];
  char* out_end = out;
  std::size_t out_left = sizeof out;
  const bool done = converter.Convert(in, in_left, out_end, out_left) != static_cast<std::size_t>(-1);
  converter.Reset();
  if (!done || in_left != 0 || out_end - out != 2) return u'\uFFFD';
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
}

// A double-byte code page read from the converter once, byte by byte and pair by pair. The
// converter is never asked about running text: where it stops on a bad pair (before it, or
// for some pairs only after both bytes) would decide what the bytes around the pair become.
struct DoubleByteTable {
  bool available = false;  // the C library has a converter for the page
  std::array<char16_t, 256> singles{};
  std::vector<char16_t> pairs = std::vector<char16_t>(65536, u'\uFFFD');
};

DoubleByteTable BuildDoubleByteTable(int code_page) {
  DoubleByteTable table;
  Converter converter("UTF-16LE", IconvName(code_page));
  table.available = converter.ok();
  if (!table.available) return table;
  for (int lead = 0; lead < 256; ++lead) {
    const char first = static_cast<char>(lead);
    const bool is_lead = IsLeadByte(static_cast<unsigned char>(lead), code_page);
    table.singles[static_cast<std::size_t>(lead)] = is_lead ? u'\uFFFD' : ConvertOne(converter, std::string_view(&first, 1));
    if (!is_lead) continue;
    for (int trail = 0; trail < 256; ++trail) {
      if (!IsTrailByte(static_cast<unsigned char>(trail), code_page)) continue;
      const char pair[2] = {first, static_cast<char>(trail)};
      table.pairs[static_cast<std::size_t>(lead << 8 | trail)] = ConvertOne(converter, std::string_view(pair, 2));
    }
  }
  for (const ByteCharacter& single : WindowsOnlySingles(code_page)) table.singles[single.byte] = single.character;
  return table;
}

// Every entry of the tables is one unit, so a character never passes max_units.
std::size_t AppendMultibyte(std::string_view bytes, int code_page, const DoubleByteTable& table, std::size_t max_units,
                            std::u16string& out) {
  // Sized once for a unit per byte and cut back: large files are read through here.
  const std::size_t start = out.size();
  out.resize(start + std::min(bytes.size(), max_units));
  char16_t* const dest = out.data() + start;
  std::size_t pos = 0;
  std::size_t units = 0;
  for (; pos < bytes.size() && units < max_units; ++units) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (CharacterLength(bytes.substr(pos), code_page) == 2) {
      dest[units] = table.pairs[static_cast<std::size_t>(lead << 8 | static_cast<unsigned char>(bytes[pos + 1]))];
      pos += 2;
    } else {
      dest[units] = table.singles[lead];
      ++pos;
    }
  }
  out.resize(start + units);
  return pos;
}

std::optional<char> WindowsOnlyByte(char16_t unit, int code_page) {
  for (const ByteCharacter& single : WindowsOnlySingles(code_page)) {
    if (single.character == unit) return static_cast<char>(single.byte);
  }
  return std::nullopt;
}

std::string EncodeMultibyte(std::u16string_view text, int code_page, char replacement) {
  Converter converter(IconvName(code_page), "UTF-16LE");
  if (!converter.ok()) return Utf16ToWindows1252(text, replacement);
  const std::string units = Utf16ToUtf16LeBytes(text);
  const char* in = units.data();
  std::size_t in_left = units.size();
  std::string result;
  std::string buffer(units.size() + 16, '\0');
  while (in_left > 0) {
    char* out_end = buffer.data();
    std::size_t out_left = buffer.size();
    const bool stopped = converter.Convert(in, in_left, out_end, out_left) == static_cast<std::size_t>(-1);
    result.append(buffer.data(), static_cast<std::size_t>(out_end - buffer.data()));
    if (!stopped || errno == E2BIG) continue;
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8);
    result.push_back(WindowsOnlyByte(unit, code_page).value_or(replacement));
    const std::size_t skip = unit >= 0xD800 && unit <= 0xDBFF && in_left >= 4 ? 4 : 2;  // a pair is one character
    in += std::min(skip, in_left);
    in_left -= std::min(skip, in_left);
  }
  return result;
}

}  // namespace

int AnsiCodePageOf(std::string_view locale_name) {
  const std::size_t language_end = locale_name.find_first_of("_.@");
  const std::string_view language = locale_name.substr(0, language_end);
  if (language == "zh") {
    const std::string_view territory = language_end != std::string_view::npos && locale_name[language_end] == '_'
                                           ? locale_name.substr(language_end + 1, 2)
                                           : std::string_view();
    if (territory == "CN" || territory == "SG") return 936;
    if (territory == "TW" || territory == "HK") return 950;
    return kWesternEuropean;
  }
  for (const LanguagePage& entry : kLanguagePages) {
    if (entry.language == language) return entry.code_page;
  }
  return kWesternEuropean;
}

int AnsiCodePage() { return Locale::Current().ansi_code_page; }

std::size_t AppendCodePagePrefix(std::string_view bytes, int code_page, std::size_t max_units, std::u16string& out) {
  const bool multibyte = IsKnownCodePage(code_page) && IsMultibyte(code_page);
  if (multibyte) {
    const DoubleByteTable& table = CachedTable(code_page, BuildDoubleByteTable);
    if (table.available) return AppendMultibyte(bytes, code_page, table, max_units, out);
  }
  const std::string_view taken = bytes.substr(0, std::min(bytes.size(), max_units));
  if (!IsKnownCodePage(code_page) || multibyte) {  // also a page this C library cannot convert
    AppendWindows1252ToUtf16(taken, out);
    return taken.size();
  }
  const SingleByteTable& table = TableOf(code_page);
  const std::size_t start = out.size();
  out.resize(start + taken.size());
  char16_t* const dest = out.data() + start;
  for (std::size_t idx = 0; idx < taken.size(); ++idx) dest[idx] = table.characters[static_cast<unsigned char>(taken[idx])];
  return taken.size();
}

void AppendCodePageToUtf16(std::string_view bytes, int code_page, std::u16string& out) {
  AppendCodePagePrefix(bytes, code_page, std::u16string::npos, out);
}

std::u16string CodePageToUtf16(std::string_view bytes, int code_page) {
  std::u16string out;
  AppendCodePageToUtf16(bytes, code_page, out);
  return out;
}

std::string Utf16ToCodePage(std::u16string_view text, int code_page, char replacement) {
  if (!IsKnownCodePage(code_page)) return Utf16ToWindows1252(text, replacement);
  if (IsMultibyte(code_page)) return EncodeMultibyte(text, code_page, replacement);
  const SingleByteTable& table = TableOf(code_page);
  std::string out;
  out.reserve(text.size());
  for (std::size_t idx = 0; idx < text.size(); ++idx) {
    const auto found = table.bytes.find(text[idx]);
    out.push_back(found == table.bytes.end() ? replacement : found->second);
    const bool pair = text[idx] >= 0xD800 && text[idx] <= 0xDBFF && idx + 1 < text.size() && text[idx + 1] >= 0xDC00 && text[idx + 1] <= 0xDFFF;
    if (pair) ++idx;  // one character, one replacement
  }
  return out;
}

std::size_t IncompleteCodePageTail(std::string_view bytes, int code_page) {
  if (!IsMultibyte(code_page)) return 0;
  std::size_t pos = 0;
  while (pos + 1 < bytes.size()) pos += CharacterLength(bytes.substr(pos), code_page);
  return pos < bytes.size() && IsLeadByte(static_cast<unsigned char>(bytes[pos]), code_page) ? 1 : 0;
}

std::u16string AnsiToUtf16(std::string_view bytes) { return CodePageToUtf16(bytes, AnsiCodePage()); }
std::string Utf16ToAnsi(std::u16string_view text, char replacement) { return Utf16ToCodePage(text, AnsiCodePage(), replacement); }

}  // namespace pelmaris::core
