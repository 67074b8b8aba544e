/*
 * Turns the raw bytes of a folder listing into a lookup table of names. Both factories cut the
 * bytes into lines; a typed line is read by its facts, while a LIST line is tried as Unix and then
 * as Windows output, and one that fits neither is kept folded as unread. Readable entries go
 * through Add into a map keyed by the case-folded name, so spellings that differ only in case
 * share a bucket. Find searches that map first and turns to the unread lines only when there is no
 * bucket for the name.
 */
#include "dashboard/engine/FtpSite.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "platform/core/case_fold.h"

namespace {

// Each line without its line end.
template <typename Visit>
void ForEachLine(std::string_view bytes, Visit visit) {
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line);
    // The last line may lack its "\n"; end is then the size, and end + 1 would take away more than
    // is left.
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower and isdigit are undefined for negative values, so the bytes go in as unsigned char.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// -1 stands for no usable size: from_chars reports empty text and values too large for long long,
// and the end check refuses trailing text as in "12K".
long long Number(std::string_view text) {
  long long value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// A line's fields split at runs of blanks, each with the place where it ends.
struct Field {
  std::string_view text;
  std::size_t end;
};

// Stops after most fields, so a name with many blanks is not split to its end; the caller cuts the
// name from the line itself, by way of end.
std::vector<Field> Fields(std::string_view line, std::size_t most) {
  std::vector<Field> fields;
  std::size_t at = 0;
  while (fields.size() < most) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', at), line.size());
    fields.push_back({line.substr(at, end - at), end});
    at = end;
  }
  return fields;
}

bool IsMonth(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  return std::find(kMonths.begin(), kMonths.end(), Lower(text)) != kMonths.end();
}

// "12:14" or "2025".
bool IsTimeOrYear(std::string_view text) {
  if (text.size() == 4) return AllDigits(text);
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && AllDigits(text.substr(0, colon)) && AllDigits(text.substr(colon + 1));
}

// "-rw-r--r--   1 owner group  1234 Dec 18 12:14 name", the group left out by some servers;
// the name is what follows the one blank after the time or year.
std::optional<FtpSite::Entry> UnixLine(std::string_view line) {
  const std::vector<Field> fields = Fields(line, 9);
  if (fields.size() < 7 || fields[0].text.size() < 10 || std::string_view("-dlbcps").find(fields[0].text[0]) == std::string_view::npos) {
    return std::nullopt;
  }
  // Where the month stands depends on the group: index 5 with it, 4 without. The size before it
  // and the day and time after it must fit too, so a group called "may" is not taken for the
  // month.
  for (std::size_t month = 3; month + 2 < fields.size(); ++month) {
    if (!IsMonth(fields[month].text) || !AllDigits(fields[month + 1].text) || !IsTimeOrYear(fields[month + 2].text) ||
        !AllDigits(fields[month - 1].text) || fields[month + 2].end + 1 >= line.size()) {
      continue;
    }
    // Taken from the line rather than from the fields, so blanks inside or at the start of a name
    // survive.
    std::string_view name = line.substr(fields[month + 2].end + 1);
    const char type = fields[0].text[0];
    // A link is listed as "name -> target"; without an arrow rfind gives npos and the name stays
    // whole.
    if (type == 'l') name = name.substr(0, name.rfind(" -> "));
    const FtpSite::Kind kind = type == '-' ? FtpSite::Kind::file : type == 'd' ? FtpSite::Kind::folder : FtpSite::Kind::other;
    return FtpSite::Entry{CString(std::string(name)), kind, kind == FtpSite::Kind::file ? Number(fields[month - 1].text) : -1};
  }
  return std::nullopt;
}

// "12-18-26  12:14PM       <DIR>          name" or "12-18-2026  12:14PM   1234 name".
std::optional<FtpSite::Entry> WindowsLine(std::string_view line) {
  const std::vector<Field> fields = Fields(line, 3);
  if (fields.size() < 3 || fields[0].text.size() < 8 || fields[0].text[2] != '-' || fields[1].text.find(':') == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t start = line.find_first_not_of(' ', fields[2].end);
  if (start == std::string_view::npos) return std::nullopt;
  const CString name(std::string(line.substr(start)));
  if (fields[2].text == "<DIR>") return FtpSite::Entry{name, FtpSite::Kind::folder, -1};
  if (!AllDigits(fields[2].text)) return std::nullopt;
  return FtpSite::Entry{name, FtpSite::Kind::file, Number(fields[2].text)};
}

}  // namespace

FtpSite FtpSite::FromMlsd(std::string_view bytes) {
  FtpSite site;
  ForEachLine(bytes, [&](std::string_view line) {
    // "fact=value;fact=value; name": the name is everything after the first blank.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return;
    Entry entry{CString(std::string(line.substr(blank + 1))), Kind::other, -1};
    // The leading ";" lets a key be matched with both its borders, so "size" is not found inside a
    // longer fact name. "type=file;size=12; a.htm" gives ";type=file;size=12;", from which
    // fact("size") cuts "12".
    const std::string facts = ";" + Lower(line.substr(0, blank));
    const auto fact = [&](std::string_view key) {
      const std::size_t at = facts.find(";" + std::string(key) + "=");
      if (at == std::string::npos) return std::string_view();
      const std::string_view value = std::string_view(facts).substr(at + key.size() + 2);
      return value.substr(0, value.find(';'));
    };
    const std::string_view type = fact("type");
    // The folder itself and its parent are no entries in it; dropped here, they cannot set
    // m_dotNames either.
    if (type == "cdir" || type == "pdir") return;
    if (type == "file") entry = {entry.name, Kind::file, Number(fact("size"))};
    if (type == "dir") entry.kind = Kind::folder;
    site.Add(std::move(entry));
  });
  return site;
}

FtpSite FtpSite::FromList(std::string_view bytes) {
  FtpSite site;
  ForEachLine(bytes, [&](std::string_view line) {
    if (line.empty() || line.substr(0, 6) == "total ") return;
    std::optional<Entry> entry = UnixLine(line);
    if (!entry) entry = WindowsLine(line);
    if (entry) {
      if (entry->name != u"." && entry->name != u"..") site.Add(std::move(*entry));
      return;
    }
    site.m_unreadFolded.push_back(pelmaris::core::CaseFold(CString(std::string(line)).Str()));
  });
  return site;
}

void FtpSite::Add(Entry entry) {
  if (entry.name.IsEmpty()) return;
  m_dotNames = m_dotNames || entry.name[0] == u'.';
  m_byFolded[pelmaris::core::CaseFold(entry.name.Str())].push_back(std::move(entry));
}

std::optional<FtpSite::Entry> FtpSite::Find(const CString& name) const {
  const std::u16string folded = pelmaris::core::CaseFold(name.Str());
  if (const auto twins = m_byFolded.find(folded); twins != m_byFolded.end()) {
    for (const Entry& entry : twins->second) {
      if (entry.name == name) return entry;
    }
    // Two twins of the name: the server tells them apart, so neither is this name.
    if (twins->second.size() == 1) return twins->second.front();
    return std::nullopt;
  }
  // The blank in front keeps "a.htm" from matching a line that ends in "data.htm". A hit carries
  // the kind other and no size.
  const std::u16string ending = u" " + folded;
  for (const auto& line : m_unreadFolded) {
    if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0) return Entry{name, Kind::other, -1};
  }
  return std::nullopt;
}
