#pragma once
// Windows code pages ("ANSI" text of files and scripts), decoded through the C library's
// converters instead of tables of our own.
#include <cstddef>
#include <string>
#include <string_view>

namespace pelmaris::core {

// The code page Windows uses for a desktop in the language of a locale name ("cs_CZ.UTF-8"
// gives 1250, "ru_RU" 1251, "ja_JP" 932); 1252 for every other language and for C/POSIX.
int AnsiCodePageOf(std::string_view locale_name);
// ANSI: the code page of the user's desktop, from LC_CTYPE (Locale::Current()).
int AnsiCodePage();

// Text in a code page (1250 to 1258, 874, 932, 936, 949, 950; any other number is 1252). A byte
// that a single-byte page leaves unassigned keeps its value as a character, as Windows does; a
// two-byte sequence that means nothing becomes U+FFFD. Code page 932 is Windows' table, which
// gives a few single bytes the C library leaves out a character.
std::u16string CodePageToUtf16(std::string_view bytes, int code_page);
void AppendCodePageToUtf16(std::string_view bytes, int code_page, std::u16string& out);
// The characters at the start of bytes, at most max_units UTF-16 units of them, appended to out;
// returns the bytes they took. Each character decodes by its own bytes alone, so reading a text
// piece by piece gives the text read whole.
std::size_t AppendCodePagePrefix(std::string_view bytes, int code_page, std::size_t max_units, std::u16string& out);
// Characters without bytes in the code page become the replacement.
std::string Utf16ToCodePage(std::u16string_view text, int code_page, char replacement = '?');
// The bytes at the end that begin a two-byte character the buffer does not finish (0 or 1),
// for readers that decode in chunks.
std::size_t IncompleteCodePageTail(std::string_view bytes, int code_page);

std::u16string AnsiToUtf16(std::string_view bytes);
std::string Utf16ToAnsi(std::u16string_view text, char replacement = '?');

}  // namespace pelmaris::core
