/*
 * Reads files as text or bytes, picks file references out of HTML and CSS text, and finds paths
 * for bare file names. CollectFileReferences drives the helpers in the unnamed namespace: at each
 * extension it finds, ReferenceEndingAt walks back to the start of the reference and IsAcceptable
 * decides whether it joins the list. Text that cannot be read comes back empty instead of as an
 * error.
 */
#include "dashboard/engine/SharedHelpers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/core/folders.h"
#include "platform/core/guid.h"
#include "platform/core/profile.h"
#include "platform/core/split_array.h"
#include "platform/core/text_codec.h"
#include "platform/data/stream.h"

namespace {

// Decoded as the script host decodes a script: a byte-order mark decides; without one the
// bytes are UTF-8 when they are valid UTF-8, else the desktop's ANSI code page.
CString DecodedFile(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  if (!in) return {};  // an unreadable file reads as empty text, as the callers expect
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return CString(pelmaris::core::DecodeText(bytes));
}

bool IsQuote(char16_t ch) { return ch == u'"' || ch == u'\''; }
bool IsBareEnd(char16_t ch) { return ch == u' ' || ch == u')' || ch == u'<' || ch == u'>'; }
bool IsBareStart(char16_t ch) { return ch == u'=' || ch == u' ' || ch == u'(' || ch == u'>'; }

// The reference that ends with the extension at pos, or empty.
CString ReferenceEndingAt(const CString& text, int pos, const CString& extension, bool quoted) {
  // A quoted reference starts after the nearest quote of either kind, so it may hold spaces; a
  // bare one starts after =, a space, ( or >. In url(img/a.png) the walk back from the dot stops
  // at the parenthesis and gives img/a.png.
  int start = pos - 1;
  while (start >= 0 && !(quoted ? IsQuote(text[start]) : IsBareStart(text[start]))) --start;
  if (start < 0) return {};
  return text.Mid(start + 1, pos + extension.GetLength() - start - 1);
}

// The colon turns away addresses with a scheme and drive paths. Known names match without regard
// to case, so A.png after a.png is dropped. The last test refuses a name that is only the
// extension, such as img/.png.
bool IsAcceptable(const CString& candidate, const CString& extension, const CStringArray& found) {
  if (candidate.IsEmpty() || candidate.FindOneOf(u":*?<>|") >= 0) return false;
  for (const CString& known : found) {
    if (known.CompareNoCase(candidate) == 0) return false;
  }
  const int separator = std::max(candidate.ReverseFind(u'\\'), candidate.ReverseFind(u'/'));
  const CString file_name = separator > 0 ? candidate.Mid(separator + 1) : candidate;
  return file_name.CompareNoCase(extension) != 0;
}

}  // namespace

CString GetStylesFolder() {
  const CString folder = pelmaris::core::GetLocalAppDataFolder() + u"/Pelmaris/Dashboard/Styles";
  pelmaris::core::CreateDirectoryRecursive(folder);
  return folder;
}

CString ReadTextFile(const CString& path, const CString& charset) {
  if (charset.IsEmpty()) return DecodedFile(path);
  pelmaris::data::Stream stream;
  stream.Open();
  stream.SetType(pelmaris::data::Stream::adTypeText);
  stream.SetCharset(charset);
  try {
    stream.LoadFromFile(path);
  } catch (const std::exception&) {
    return {};  // an unreadable file reads as empty text, as the callers expect
  }
  if (stream.IsEOS()) return {};
  return stream.ReadText();
}

void CollectFileReferences(const CString& text, CStringArray& found) {
  const CSplitArray items(
      pelmaris::core::GetProfileString(u"Options", u"DependenciesExt", u"css,js,gif,ico,jpg,jpeg,png,swf,flv"), u",");
  const int length = text.GetLength();
  for (int pos = 0; pos < length; ++pos) {
    for (const CString& item : items) {
      const CString extension = u"." + item;
      if (pos + extension.GetLength() >= length) continue;
      if (text.Mid(pos, extension.GetLength()).CompareNoCase(extension) != 0) continue;
      const char16_t next = text[pos + extension.GetLength()];
      // In data.json the text .js is followed by o, so it is part of a longer word and no
      // reference.
      if (!IsQuote(next) && !IsBareEnd(next)) break;
      const CString candidate = ReferenceEndingAt(text, pos, extension, IsQuote(next));
      if (IsAcceptable(candidate, extension, found)) found.Add(candidate);
    }
  }
}

CString FindKnownFile(const CString& name, const CStringArray& known_files) {
  // This pass compares names without regard to case and does not look at the disk; the second
  // returns a path only when the file exists.
  for (const CString& path : known_files) {
    const int separator = path.ReverseFind(u'/');
    if (separator > 0 && path.Mid(separator + 1).CompareNoCase(name) == 0) return path;
  }
  for (const CString& path : known_files) {
    const int separator = path.ReverseFind(u'/');
    if (separator <= 0) continue;
    const CString candidate = path.Left(separator + 1) + name;
    if (std::filesystem::exists(candidate.ToUtf8())) return candidate;
  }
  return {};
}

CString CreateGuidString() { return pelmaris::core::FormatGuidBare(pelmaris::core::NewGuid()); }

std::string ReadAtMost(int fd, std::size_t limit) {
  std::string bytes;
  char buffer[4096];
  // Asking for limit + 1 - size keeps each request above zero and the total within limit + 1: with
  // a limit of 10000, full reads of a larger file take 4096, 4096 and 1809 bytes. An interrupted
  // read is tried again; the end of the file or another error returns what was gathered.
  while (bytes.size() <= limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit + 1 - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}
