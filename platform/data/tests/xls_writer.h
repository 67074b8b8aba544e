#pragma once
// Writes a small Excel 97-2003 workbook (BIFF8 in a compound file) for the Excel provider's
// tests: one sheet per entry, cells as text, numbers or dates (numbers with a date format).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace pelmaris::data::testing {

struct XlsDate {
  double serial;
};
using XlsCell = std::variant<std::monostate, std::u16string, double, XlsDate>;
struct XlsSheet {
  std::u16string name;
  std::vector<std::vector<XlsCell>> rows;
};

class XlsWriter {
 public:
  static void Write(const std::string& path, const std::vector<XlsSheet>& sheets) {
    std::ofstream(path, std::ios::binary) << Compound(Workbook(sheets));
  }

 private:
  static void U16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
  }
  static void U32(std::string& out, std::uint32_t value) {
    U16(out, value & 0xFFFF);
    U16(out, value >> 16);
  }
  static void Record(std::string& out, unsigned type, const std::string& data) {
    U16(out, type);
    U16(out, static_cast<unsigned>(data.size()));
    out += data;
  }
  static std::string Bof(unsigned kind) {
    std::string data;
    U16(data, 0x0600);
    U16(data, kind);
    U16(data, 0x0DBB);
    U16(data, 0x07CC);
    U32(data, 0);
    U32(data, 0x0006);
    return data;
  }
  static std::string Chars(const std::u16string& text) {
    std::string out;
    for (char16_t ch : text) U16(out, ch);
    return out;
  }

  static std::string Workbook(const std::vector<XlsSheet>& sheets) {
    std::vector<std::u16string> strings;
    std::vector<std::string> bodies;
    for (const auto& sheet : sheets) bodies.push_back(SheetBody(sheet, strings));
    std::string globals;
    Record(globals, 0x0809, Bof(0x0005));
    std::string codepage;
    U16(codepage, 1200);
    Record(globals, 0x0042, codepage);
    std::string datemode;
    U16(datemode, 0);
    Record(globals, 0x0022, datemode);
    // Cell formats: 0 general, 1 a date format (built-in 14).
    for (unsigned format : {0u, 14u}) {
      std::string xf;
      U16(xf, 0);
      U16(xf, format);
      U16(xf, 0x0001);
      xf += std::string(14, '\0');
      Record(globals, 0x00E0, xf);
    }
    std::string sst;
    U32(sst, static_cast<std::uint32_t>(strings.size()));
    U32(sst, static_cast<std::uint32_t>(strings.size()));
    for (const auto& text : strings) {
      U16(sst, static_cast<unsigned>(text.size()));
      sst += '\x01';
      sst += Chars(text);
    }
    Record(globals, 0x00FC, sst);
    // Sheet entries point at their substreams, which follow the globals.
    size_t sheet_entries = 0;
    for (const auto& sheet : sheets) sheet_entries += 4 + 4 + 2 + 2 + sheet.name.size() * 2;
    size_t offset = globals.size() + sheet_entries + 4;
    std::string entries;
    for (size_t i = 0; i < sheets.size(); ++i) {
      std::string entry;
      U32(entry, static_cast<std::uint32_t>(offset));
      entry += '\0';
      entry += '\0';
      entry += static_cast<char>(sheets[i].name.size());
      entry += '\x01';
      entry += Chars(sheets[i].name);
      Record(entries, 0x0085, entry);
      offset += bodies[i].size();
    }
    std::string stream = globals + entries;
    Record(stream, 0x000A, "");
    for (const auto& body : bodies) stream += body;
    return stream;
  }

  static std::string SheetBody(const XlsSheet& sheet, std::vector<std::u16string>& strings) {
    std::string body;
    Record(body, 0x0809, Bof(0x0010));
    size_t columns = 0;
    for (const auto& row : sheet.rows) columns = std::max(columns, row.size());
    std::string dimensions;
    U32(dimensions, 0);
    U32(dimensions, static_cast<std::uint32_t>(sheet.rows.size()));
    U16(dimensions, 0);
    U16(dimensions, static_cast<unsigned>(columns));
    U16(dimensions, 0);
    Record(body, 0x0200, dimensions);
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
      for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
        const auto& cell = sheet.rows[r][c];
        if (std::holds_alternative<std::monostate>(cell)) continue;
        std::string data;
        U16(data, static_cast<unsigned>(r));
        U16(data, static_cast<unsigned>(c));
        if (const auto* text = std::get_if<std::u16string>(&cell)) {
          U16(data, 0);
          U32(data, static_cast<std::uint32_t>(strings.size()));
          strings.push_back(*text);
          Record(body, 0x00FD, data);
          continue;
        }
        const bool is_date = std::holds_alternative<XlsDate>(cell);
        const double number = is_date ? std::get<XlsDate>(cell).serial : std::get<double>(cell);
        U16(data, is_date ? 1 : 0);
        char bytes[8];
        std::memcpy(bytes, &number, 8);
        data.append(bytes, 8);
        Record(body, 0x0203, data);
      }
    }
    Record(body, 0x000A, "");
    return body;
  }

  // A version 3 compound file holding the stream "Workbook", kept at 4096 bytes or more so
  // that it lives in regular sectors.
  static std::string Compound(std::string stream) {
    const size_t stream_size = std::max<size_t>(stream.size(), 4096);
    stream.resize((stream_size + 511) / 512 * 512, '\0');
    const std::uint32_t stream_sectors = static_cast<std::uint32_t>(stream.size() / 512);
    const std::uint32_t directory_sector = 1 + stream_sectors;
    std::string header;
    header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += std::string(16, '\0');
    U16(header, 0x003E);
    U16(header, 0x0003);
    U16(header, 0xFFFE);
    U16(header, 9);
    U16(header, 6);
    header += std::string(6, '\0');
    U32(header, 0);  // directory sectors (always 0 in version 3)
    U32(header, 1);  // FAT sectors
    U32(header, directory_sector);
    U32(header, 0);
    U32(header, 4096);
    U32(header, 0xFFFFFFFE);
    U32(header, 0);
    U32(header, 0xFFFFFFFE);
    U32(header, 0);
    U32(header, 0);  // the FAT is sector 0
    for (int i = 1; i < 109; ++i) U32(header, 0xFFFFFFFF);
    std::string fat;
    U32(fat, 0xFFFFFFFD);
    for (std::uint32_t s = 1; s <= stream_sectors; ++s) U32(fat, s == stream_sectors ? 0xFFFFFFFE : s + 1);
    U32(fat, 0xFFFFFFFE);
    while (fat.size() < 512) U32(fat, 0xFFFFFFFF);
    std::string directory = Entry(u"Root Entry", 5, 1, 0xFFFFFFFE, 0) +
                            Entry(u"Workbook", 2, 0xFFFFFFFF, 1, static_cast<std::uint32_t>(stream_size)) +
                            Entry(u"", 0, 0xFFFFFFFF, 0, 0) + Entry(u"", 0, 0xFFFFFFFF, 0, 0);
    return header + fat + stream + directory;
  }

  static std::string Entry(const std::u16string& name, int type, std::uint32_t child, std::uint32_t start,
                           std::uint32_t size) {
    std::string entry = Chars(name);
    entry.resize(64, '\0');
    U16(entry, name.empty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
    entry += static_cast<char>(type);
    entry += static_cast<char>(type == 0 ? 0 : 1);
    U32(entry, 0xFFFFFFFF);
    U32(entry, 0xFFFFFFFF);
    U32(entry, child);
    entry += std::string(16 + 4 + 16, '\0');
    U32(entry, start);
    U32(entry, size);
    U32(entry, 0);
    return entry;
  }
};

}  // namespace pelmaris::data::testing
