#pragma once
// Every conversion between text encodings goes through here. Byte buffers are std::string
// (bytes, not necessarily UTF-8); UTF-16 text is std::u16string.
#include <cstddef>
#include <string>
#include <string_view>

namespace pelmaris::core {

// Strict check: no overlong forms, no surrogates encoded in UTF-8, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 bytes of one code point (which the caller keeps valid).
void AppendUtf8(std::string& out, char32_t code_point);

// UTF-8 to UTF-16. When the bytes are not valid UTF-8 as a whole, they are taken as
// Windows-1252 instead (files and arguments written by 8-bit tools).
std::u16string Utf8ToUtf16(std::string_view bytes);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// WTF-8: UTF-8 that also carries an unpaired surrogate, in the three bytes its code point would
// take, so that any UTF-16 text (a name read from a UTF-16 source) comes back unit for unit.
// Text without unpaired surrogates is its UTF-8. The decoder takes what Utf8ToUtf16 takes, and
// those surrogates too.
std::string Utf16ToWtf8(std::u16string_view text);
std::u16string Wtf8ToUtf16(std::string_view bytes);

// wchar_t is UTF-32 here; surrogate pairs join into one wchar_t and split on the way back.
std::wstring Utf16ToWide(std::u16string_view text);
std::u16string WideToUtf16(std::wstring_view text);

// Windows-1252 ("x-ansi"). The five unassigned bytes 81 8D 8F 90 9D map to U+0081.. as
// Windows does; characters without a byte become replacement.
std::u16string Windows1252ToUtf16(std::string_view bytes);
// The same, appended to out without a temporary string.
void AppendWindows1252ToUtf16(std::string_view bytes, std::u16string& out);
std::string Utf16ToWindows1252(std::u16string_view text, char replacement = '?');

// UTF-16 code units from / to byte buffers (no BOM added or removed). An odd trailing
// byte is dropped.
std::u16string Utf16LeBytesToUtf16(std::string_view bytes);
std::u16string Utf16BeBytesToUtf16(std::string_view bytes);
std::string Utf16ToUtf16LeBytes(std::u16string_view text);
std::string Utf16ToUtf16BeBytes(std::u16string_view text);

// Ansi is the desktop's code page (code_page.h); Windows1252 is that page by name, whatever
// the desktop's.
enum class TextEncoding { Ansi, Utf8, Utf16Le, Utf16Be, Windows1252 };

// The encoding a byte-order mark at the start announces and the mark's length in bytes;
// {Ansi, 0} when there is none.
struct ByteOrderMark {
  TextEncoding encoding;
  std::size_t length;
};
ByteOrderMark DetectByteOrderMark(std::string_view bytes);
// The mark for an encoding (empty for Ansi).
std::string ByteOrderMarkBytes(TextEncoding encoding);

// Decodes a whole file: a BOM decides; without one, UTF-8, else ANSI (the desktop's code page).
std::u16string DecodeText(std::string_view bytes);
// The characters at the start of bytes in an encoding, at most max_units UTF-16 units of them
// (but always the first), appended to out; returns the bytes they took. Bytes without meaning
// become U+FFFD (in UTF-8 as much of a broken sequence as could begin a character, else one
// byte), each piece by its own bytes alone: a text read piece by piece, at whatever
// counts, is the text read whole. A character of two units never splits, but in UTF-16.
std::size_t AppendDecodedPrefix(std::string_view bytes, TextEncoding encoding, std::size_t max_units, std::u16string& out);
// Bytes in the given encoding, without a BOM (Ansi is the desktop's code page).
std::string EncodeText(std::u16string_view text, TextEncoding encoding);

}  // namespace pelmaris::core
