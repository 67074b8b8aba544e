/*
 * Converts a palette between an array of colours, the property's text and the clipboard's binary
 * record. Both readers append to the array they are given, so a caller who wants only the new
 * colours passes an empty one.
 */
#include "dashboard/shell/ColorPalette.h"

namespace {

void PutUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  // Shifting puts the lowest byte first on any host: 0x00012345 becomes 45 23 01 00.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The caller must make sure that four bytes exist from the offset on.
std::uint32_t GetUint32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int byte_idx = 3; byte_idx >= 0; --byte_idx) value = value << 8 | bytes[offset + static_cast<std::size_t>(byte_idx)];
  return value;
}

}  // namespace

void ParsePalette(const CString& value, CArray<unsigned>& colors) {
  int start = 0;
  for (;;) {
    const int separator = value.Find(u';', start);
    const CString piece = separator < 0 ? value.Mid(start) : value.Mid(start, separator - start);
    colors.Add(static_cast<unsigned>(_wtoi(piece.GetString())));
    if (separator < 0) return;
    start = separator + 1;
  }
}

CString JoinPalette(const CArray<unsigned>& colors) {
  CString text;
  for (int color_idx = 0; color_idx < colors.GetSize(); ++color_idx) {
    if (color_idx > 0) text += u";";
    // Values from 0x80000000 up print as negative numbers: 4294967295 becomes "-1", which
    // ParsePalette turns back into the same 32 bits.
    text.AppendFormat(u"%d", static_cast<int>(colors[color_idx]));
  }
  return text;
}

std::vector<std::uint8_t> MakePaletteRecord(const CArray<unsigned>& colors) {
  std::vector<std::uint8_t> bytes;
  const auto count = static_cast<std::uint32_t>(colors.GetSize());
  // The byte count covers the colour count and the colours but not itself: three colours give 16
  // in a block of 20 bytes.
  PutUint32(bytes, 4 + 4 * count);
  PutUint32(bytes, count);
  for (const unsigned color : colors) PutUint32(bytes, color);
  return bytes;
}

bool ReadPaletteRecord(const std::vector<std::uint8_t>& block, CArray<unsigned>& colors) {
  if (block.size() < 8) return false;
  const std::uint64_t byte_count = GetUint32(block, 0);
  if (byte_count < 4 || byte_count > block.size() - 4) return false;
  const auto count = static_cast<std::int32_t>(GetUint32(block, 4));
  // Dividing the byte count avoids an overflow from multiplying an untested count; 16 bytes allow
  // (16 - 4) / 4 = 3 colours. This last check comes before the first Add, so a refused record
  // leaves the array as it was.
  if (count < 0 || static_cast<std::uint64_t>(count) > (byte_count - 4) / 4) return false;
  for (std::int32_t color_idx = 0; color_idx < count; ++color_idx) {
    colors.Add(GetUint32(block, 8 + 4 * static_cast<std::size_t>(color_idx)));
  }
  return true;
}
