#pragma once
// Colour palettes: the property's text (decimal COLORREF values joined by ";") and the
// clipboard record "PELMARIS_PALETTE_FORMAT" (a 32-bit byte count n, then an int32 count
// and that many 32-bit colours, all little endian).
#include <cstdint>
#include <vector>

#include "platform/core/collections.h"

inline constexpr const char16_t* kPaletteClipboardFormat = u"PELMARIS_PALETTE_FORMAT";

// Every piece between ";" and the rest after the last one, each read as a decimal number
// (0 when it has none): "" gives one 0 and a final ";" adds a 0.
void ParsePalette(const CString& value, CArray<unsigned>& colors);
// The "%d" values joined by ";"; the empty array gives "".
CString JoinPalette(const CArray<unsigned>& colors);

std::vector<std::uint8_t> MakePaletteRecord(const CArray<unsigned>& colors);
// Appends the record's colours. A record cut short, a byte count beyond the block, a negative
// count or more colours than the byte count holds add nothing; false then.
bool ReadPaletteRecord(const std::vector<std::uint8_t>& block, CArray<unsigned>& colors);
