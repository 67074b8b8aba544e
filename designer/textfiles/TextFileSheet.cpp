/*
 * Runs the text-file wizard: the sheet holds the settings its pages share, reads the preview lines
 * for them and finally turns the settings into table fields. Files are added, or an existing table
 * loaded, before the wizard runs; FillTable follows only after it has finished. The pages pass
 * ReadPreview a callback, and it walks the files with the sheet's single search, which it closes
 * at the end. Column names, types and formats are parallel arrays that must keep equal lengths.
 */
#include "designer/textfiles/TextFileSheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "designer/model/Query.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/ViewHints.h"
#include "designer/sources/PathParts.h"
#include "designer/textfiles/TextFileNames.h"
#include "designer/textfiles/TextLineSplit.h"
#include "platform/core/exceptions.h"
#include "platform/core/folders.h"
#include "platform/core/text_codec.h"
#include "platform/core/ui_services.h"
#include "platform/data/stream.h"

namespace {

constexpr int kDelimitedFormat = 1;
constexpr int kFixedFormat = 2;
// This is the position of Text in the fields page's type list, while the 3 below is a database
// type code; TypeIndexOf and TypeOfIndex translate between the two.
constexpr int kTypeText = 3;
constexpr int kAdInteger = 3;
constexpr size_t kCopyBlock = 4096;

// Encodings as shown and the text driver's names for them (same order as kEncodings).
constexpr const char16_t* kTableCharsets[] = {u"ANSI", u"Unicode", u"1201", u"65001"};

// Closes the sheet's file search however the reading ends.
class SearchCloser {
 public:
  explicit SearchCloser(CTextFileSearch& search) : m_search(search) {}
  ~SearchCloser() { m_search.CloseFind(); }
  SearchCloser(const SearchCloser&) = delete;
  SearchCloser& operator=(const SearchCloser&) = delete;

 private:
  CTextFileSearch& m_search;
};

// The user is told before the throw, so code that catches CUserException can go on without a
// second message.
[[noreturn]] void CouldNotOpen(const CString& path) {
  AfxMessageBox(u"Could not open " + path, MB_OK);
  AfxThrowUserException();
}

// Closes a file descriptor however the function ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    // A failed open is held as a negative descriptor: callers test it through Get, and there is
    // nothing to close.
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Reads up to size bytes at the start of the open file; plain reads, so that nothing past
// them is read ahead (a preview of a huge file costs what it shows).
std::string ReadStart(int fd, size_t size) {
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < size) {
    const ssize_t count = ::read(fd, bytes.data() + got, size - got);
    // A read may return fewer bytes than asked for, so the loop goes on until the end of the file
    // (0) or an error (negative). Both return what has arrived so far.
    if (count <= 0) break;
    got += static_cast<size_t>(count);
  }
  bytes.resize(got);
  return bytes;
}

// Enough of a file to tell UTF-8 text from ANSI text without reading all of it.
constexpr size_t kEncodingSample = 64 * 1024;

// The encoding that the first bytes of a file suggest: their byte-order mark; else UTF-8 for
// valid UTF-8 with text beyond ASCII (what Linux programs write); else ANSI. A sample that
// stops short of the file's end may cut its last character.
CString EncodingOfStart(std::string_view start, bool cut) {
  if (start.size() >= 3) {
    if (start.starts_with("\xFF\xFE")) return u"Unicode";
    if (start.starts_with("\xFE\xFF")) return u"Unicode big endian";
    if (start.starts_with("\xEF\xBB\xBF")) return u"UTF-8";
  }
  if (cut) {
    // Drop the lead and continuation bytes of a character the sample may have cut.
    const auto byte_before = [&](size_t end) { return static_cast<unsigned char>(start[end - 1]); };
    size_t end = start.size();
    // If the sample ends in E2 82, the first two bytes of a three-byte character, the loop steps
    // over 82 and the next line drops E2. Otherwise the cut character would make valid UTF-8 look
    // invalid. A complete last character beyond ASCII is dropped too.
    for (int back = 0; back < 3 && end > 0 && (byte_before(end) & 0xC0) == 0x80; ++back) --end;
    if (end > 0 && byte_before(end) >= 0xC0) --end;
    start = start.substr(0, end);
  }
  const bool beyond_ascii =
      std::any_of(start.begin(), start.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
  // Plain ASCII is also valid UTF-8, so without the first condition such files would be reported
  // as UTF-8 instead of ANSI.
  return beyond_ascii && pelmaris::core::IsValidUtf8(start) ? u"UTF-8" : u"ANSI";
}

// Writes the first bytes of source to target, which only its owner may read.
void CopyStart(const CString& source, const CString& target) {
  const FileDescriptor in(::open(source.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) CouldNotOpen(source);
  // O_NOFOLLOW makes the open fail when the target name is a symbolic link, so the file behind the
  // link is not overwritten.
  const FileDescriptor out(::open(target.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  // The mode given to open applies only to a file it creates; fchmod also restricts a copy that
  // was there before.
  bool written = out.Get() >= 0 && ::fchmod(out.Get(), 0600) == 0;
  for (long long left = CTextFileSheet::kPreviewCopyBytes; left > 0 && written;) {
    // Each call reads on from the descriptor's current position, so the loop copies successive
    // blocks until the limit or the end of the file.
    const std::string block = ReadStart(in.Get(), static_cast<size_t>(std::min<long long>(left, kCopyBlock)));
    if (block.empty()) break;
    // A write that takes only part of the block counts as a failure, as the copy would have a gap.
    written = ::write(out.Get(), block.data(), block.size()) == static_cast<ssize_t>(block.size());
    left -= static_cast<long long>(block.size());
  }
  if (!written) {
    AfxMessageBox(u"Could not write the file " + target, MB_OK);
    AfxThrowUserException();
  }
}

// The lines of one file through the data layer's stream, at most max_lines.
std::vector<CString> ReadStreamLines(const CString& path, const CString& charset, size_t max_lines) {
  pelmaris::data::Stream stream;
  stream.Open();
  stream.SetType(pelmaris::data::Stream::adTypeText);
  if (!charset.IsEmpty()) stream.SetCharset(charset);
  stream.LoadFromFile(path);
  // Lines end at LF here; a CR before it or alone is cut by AppendTextLines.
  stream.SetLineSeparator(pelmaris::data::Stream::adLF);
  std::vector<CString> lines;
  while (lines.size() < max_lines && !stream.IsEOS()) {
    // A file with lone CRs arrives as a single LF line that is then cut into many, so the limit is
    // passed on as well as tested in the loop.
    AppendTextLines(stream.ReadText(pelmaris::data::Stream::adReadLine), lines, max_lines);
  }
  return lines;
}

// Only the file name is examined; a wildcard character in the folder part does not count.
bool HasWildcard(const CString& entry) { return FileNamePart(entry).FindOneOf(u"*?") >= 0; }

}  // namespace

// The pages receive the sheet while it is still being constructed, so their constructors may only
// store the reference.
CTextFileSheet::CTextFileSheet(bool new_table)
    : CDialogLogic(IDS_WIZARD_CAPTION),
      m_pageFirst(*this),
      m_pageDelimited(*this),
      m_pageFixed(*this),
      m_pageFields(*this),
      m_bNewTable(new_table) {
  m_strCaption = u"Wizard";
}

CTextFileSheet::~CTextFileSheet() {
  CloseFind();
  DeletePreviewCopy();
}

void CTextFileSheet::DeletePreviewCopy() {
  if (m_strPreviewCopy.IsEmpty()) return;
  std::error_code error;
  // The overload with an error code reports a failed removal without throwing, which matters
  // because the destructor comes through here.
  std::filesystem::remove(m_strPreviewCopy.ToUtf8(), error);
  m_strPreviewCopy.Empty();
}

bool CTextFileSheet::OnInitDialog() {
  m_nActivePage = 0;
  m_bDelimitedInitialised = false;
  m_pageFirst.OnInitDialog();
  SetActivePage(IDD_TEXTFILE_FIRST);
  return true;
}

void CTextFileSheet::SetActivePage(UINT page_id) {
  m_nActivePage = page_id;
  switch (page_id) {
    case IDD_TEXTFILE_DELIMITED:
      // Only the first visit takes the delimiter and header flag from the sheet. Later visits keep
      // what the user set on the page and just read the files again.
      if (!m_bDelimitedInitialised) m_pageDelimited.OnInitDialog();
      m_bDelimitedInitialised = true;
      m_pageDelimited.OnSetActive();
      return;
    case IDD_TEXTFILE_FIXED:
      m_pageFixed.OnSetActive();
      return;
    case IDD_TEXTFILE_FIELDS:
      m_pageFields.OnSetActive();
      return;
    default:
      return;
  }
}

// Finish works from the delimited page, once its names pass the check, and from the fields page.
// On any other page it returns false and the wizard stays open.
bool CTextFileSheet::OnOK() {
  if (m_nActivePage == IDD_TEXTFILE_DELIMITED && !m_pageDelimited.OnWizardFinish()) return false;
  if (m_nActivePage != IDD_TEXTFILE_DELIMITED && m_nActivePage != IDD_TEXTFILE_FIELDS) return false;
  EndDialog(ID_WIZFINISH);
  return true;
}

// Judges all files by the first one found. With no match, or a file that cannot be opened, the
// answer is ANSI.
CString CTextFileSheet::GuessEncoding() {
  CString encoding = u"ANSI";
  if (FindFirst()) {
    const FileDescriptor file(::open(GetCurrentPath().ToUtf8().c_str(), O_RDONLY | O_CLOEXEC));
    const std::string start = file.Get() >= 0 ? ReadStart(file.Get(), kEncodingSample) : std::string();
    // A full sample is treated as cut even if the file has exactly that size; a shorter one ended
    // with the file.
    encoding = EncodingOfStart(start, start.size() == kEncodingSample);
  }
  CloseFind();
  return encoding;
}

// Starts the preview search, but also accepts a first entry that the search does not find.
// GetPreviewPath then tries to open it and tells the user if that fails, where otherwise the
// preview would just be empty. Patterns without a match and folders are left out.
bool CTextFileSheet::FindFirstForPreview() {
  m_bPreviewOfMissingEntry = false;
  if (FindFirst()) return true;
  if (m_files.IsEmpty() || HasWildcard(m_files[0])) return false;
  std::error_code error;
  const auto status = std::filesystem::status(m_files[0].ToUtf8(), error);
  if (std::filesystem::is_directory(status)) return false;
  m_bPreviewOfMissingEntry = true;
  return true;
}

CString CTextFileSheet::CurrentFile() const { return m_bPreviewOfMissingEntry ? m_files[0] : GetCurrentPath(); }

// Returns the path to read for the current file: the file itself, or a copy of its beginning when
// it is larger than kLargeFile. Throws, after a message, when the file cannot be opened.
CString CTextFileSheet::GetPreviewPath() {
  const CString path = CurrentFile();
  std::error_code error;
  // This open only tests access, and the temporary closes the descriptor at once. Folders need
  // their own test because opening one for reading succeeds.
  if (FileDescriptor(::open(path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC)).Get() < 0 ||
      std::filesystem::is_directory(path.ToUtf8(), error)) {
    CouldNotOpen(path);
  }
  const auto size = std::filesystem::file_size(path.ToUtf8(), error);
  if (error || static_cast<long long>(size) <= kLargeFile) return path;
  const CString folder = pelmaris::core::GetProductFolder() + u"/Temp";
  pelmaris::core::CreateDirectoryRecursive(folder);
  const CString copy = folder + u"/textfilesheet.txt";
  // The name is recorded before copying, so a copy that fails halfway is still deleted with the
  // sheet.
  m_strPreviewCopy = copy;
  // All large files share this one copy, so its lines must be read before the next call replaces
  // it.
  CopyStart(path, copy);
  return copy;
}

void CTextFileSheet::ReadPreview(const std::function<void(int file_line, const CString& line)>& sink) {
  SearchCloser closer(*this);
  int file_count = 0;
  // An entry that the search did not find gets a single round, since there is no search for
  // FindNext to continue.
  for (bool more = FindFirstForPreview(); more && file_count < kPreviewFiles; more = !m_bPreviewOfMissingEntry && FindNext()) {
    ++file_count;
    const CString path = GetPreviewPath();
    std::vector<CString> lines;
    CString failure;
    try {
      lines = ReadStreamLines(path, m_strCharset, kPreviewLines);
    } catch (const _com_error& error) {
      failure = error.Description();
    }
    // ReadStreamLines either returns or throws, so a file that fails to read delivers no lines at
    // all. Lines of earlier files have already reached the sink and stay with the page.
    for (int line_idx = 0; line_idx < static_cast<int>(lines.size()); ++line_idx) sink(line_idx, lines[line_idx]);
    if (!failure.IsEmpty()) {
      AfxMessageBox(failure, MB_OK);
      return;
    }
  }
}

void CTextFileSheet::AppendColumn(const CString& name) {
  m_names.Add(name);
  m_types.Add(kTypeText);
  m_formats.Add(CString());
}

int CTextFileSheet::TypeIndexOf(int data_type) {
  switch (data_type) {
    case kAdDate: return 0;
    case kAdDouble: return 1;
    case kAdInteger: return 2;
    // Any other database type is shown as Text, and TypeOfIndex turns that back into kAdVarChar.
    default: return kTypeText;
  }
}

int CTextFileSheet::TypeOfIndex(int type_index) {
  switch (type_index) {
    case 0: return kAdDate;
    case 1: return kAdDouble;
    case 2: return kAdInteger;
    default: return kAdVarChar;
  }
}

CString CTextFileSheet::EncodingOfTableCharset(const CString& charset) {
  for (int index = 0; index < 4; ++index) {
    if (charset.CompareNoCase(kTableCharsets[index]) == 0) return CTextFileFirstPage::kEncodings[index];
  }
  if (charset.CompareNoCase(u"UTF-8") == 0) return u"UTF-8";
  // The empty result for an unknown character set makes the first page guess the encoding from the
  // file.
  return {};
}

CString CTextFileSheet::TableCharsetOfEncoding(const CString& encoding) {
  for (int index = 0; index < 4; ++index) {
    if (encoding == CTextFileFirstPage::kEncodings[index]) return kTableCharsets[index];
  }
  return u"ANSI";
}

// Fills the sheet from an existing table without changing it; FillTable is the way back. Character
// widths become break positions here.
void CTextFileSheet::LoadFromTable(const CTable& table) {
  for (const CString& path : table.m_arrSourceFiles) AddFile(path);
  std::vector<int> breaks;
  int running = 0;
  for (const auto& field : table.m_arrFields) {
    if (field->IsTransformed()) continue;  // kept by FillTable as they are
    m_names.Add(field->m_strName);
    m_types.Add(TypeIndexOf(field->m_nDataType));
    m_formats.Add(field->m_strDateFormat);
    // Widths 5, 7 and -1 add up to 5, 12 and 11; the last sum is dropped below, which leaves the
    // breaks 5 and 12.
    running += field->m_nWidth;
    breaks.push_back(running);
  }
  if (!breaks.empty()) breaks.pop_back();  // the last field runs to the end of the line
  m_pageFirst.m_strTableName = table.m_strDisplayName;
  m_nFormat = table.m_nTextFormat == kFixedFormat ? kFixedFormat : kDelimitedFormat;
  m_pageFirst.m_nFormatOption = m_nFormat == kFixedFormat ? 1 : 0;  // Next keeps the table's format
  m_bHeader = table.m_nColumnNamesInFirstLine;
  if (m_nFormat == kFixedFormat) {
    m_pageFixed.m_breaks.Set(breaks);
    // The fields page copies this flag back to m_bHeader when it is shown, so the table's setting
    // has to be in both.
    m_bFixedHeader = m_bHeader;
  }
  m_chDelimiter = table.m_strFieldDelimiter.GetLength() == 1 ? table.m_strFieldDelimiter[0] : u';';
  m_pageDelimited.m_strQualifier = table.m_strTextDelimiter;
  m_strEncoding = EncodingOfTableCharset(table.m_strCharacterSet);
}

namespace {

// Old plain fields and the new field each one became; a gone field maps to null.
using FieldMap = std::map<const CField*, CField*>;

// Criteria on an old field follow its new field, or go with it.
void RelinkCriteria(CCriterias& criterias, const FieldMap& fields) {
  // Running backwards keeps the indexes still to be visited valid when RemoveAt closes a gap.
  // Criteria on fields outside the map are left alone.
  for (int idx = criterias.GetSize() - 1; idx >= 0; --idx) {
    const auto found = fields.find(criterias[idx]->m_pField);
    if (found == fields.end()) continue;
    if (found->second) {
      criterias[idx]->m_pField = found->second;
    } else {
      criterias.RemoveAt(idx);
    }
  }
}

// True when the end stays: moved to its new field, or not an old field at all.
bool RelinkEnd(CField*& end, const FieldMap& fields) {
  const auto found = fields.find(end);
  if (found == fields.end()) return true;
  end = found->second;
  return end != nullptr;
}

void RelinkRelations(CQuery& query, const FieldMap& fields) {
  for (int idx = query.m_arrRelations.GetSize() - 1; idx >= 0; --idx) {
    CRelation* relation = query.m_arrRelations[idx];
    const bool first_stays = RelinkEnd(relation->m_pFirstField, fields);
    const bool second_stays = RelinkEnd(relation->m_pSecondField, fields);
    if (first_stays && second_stays) {
      RelinkCriteria(relation->m_criterias, fields);
      continue;
    }
    // The selection is cleared first, as it would otherwise point to a relation that the query no
    // longer has.
    if (query.m_pSelectedRelation == relation) query.m_pSelectedRelation = nullptr;
    query.m_arrRelations.RemoveAt(idx);
  }
}

template <class Array>
void CutTo(Array& array, int count) {
  while (array.GetSize() > count) array.RemoveAt(array.GetSize() - 1);
}

}  // namespace

// Writes the settings into the table and then replaces its plain fields with new ones built from
// the column arrays. Old and new fields are paired by name, so that relations and criteria can be
// moved to the new objects at the end.
void CTextFileSheet::FillTable(CTable* table, CQuery* query) {
  CTable& target = *table;
  target.m_strCharacterSet = m_strEncoding.IsEmpty() ? m_strTableCharset : TableCharsetOfEncoding(m_strEncoding);
  target.m_nSourceKind = kSourceTextFiles;
  target.m_nTextFormat = m_nFormat;
  if (m_nFormat == kDelimitedFormat) target.m_strTextDelimiter = m_pageDelimited.m_strQualifier;
  target.m_strDotText = u".";
  target.m_strFieldDelimiter = m_chDelimiter ? CString(m_chDelimiter) : CString();
  target.m_nColumnNamesInFirstLine = m_bHeader;
  target.m_arrSourceFiles.RemoveAll();
  for (const CString& path : m_files) target.m_arrSourceFiles.Add(path);
  target.m_pQuery = query;
  target.m_strConnectionString =
      u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + ###PATH### + \"\"\";Extended Properties=text;";
  target.m_strDisplayName = m_pageFirst.m_strTableName;
  // A source name is set only for a single file; a table over several files has none.
  if (m_files.GetSize() > 1) {
    target.m_strSourceName.Empty();
  } else if (m_files.GetSize() == 1) {
    target.m_strSourceName = FileNamePart(m_files[0]);
  }
  // Names of columns the last refresh no longer showed would become fields nobody sees.
  if (m_nColumnCount >= 0 && m_nColumnCount < m_names.GetSize()) {
    CutTo(m_names, m_nColumnCount);
    CutTo(m_types, m_nColumnCount);
    CutTo(m_formats, m_nColumnCount);
  }

  // The old fields must live until the function ends, because the map is keyed by their addresses
  // and relations and criteria point to them until they are relinked.
  std::vector<std::unique_ptr<CField>> old_plain;
  std::vector<std::unique_ptr<CField>> transformed;
  while (!target.m_arrFields.IsEmpty()) {
    auto field = target.m_arrFields.RemoveAt(0);
    (field->IsTransformed() ? transformed : old_plain).push_back(std::move(field));
  }
  FieldMap fields;
  // Every old field starts out as gone, and only a new column of the same name replaces the null.
  for (const auto& old : old_plain) fields[old.get()] = nullptr;
  const auto& breaks = m_pageFixed.m_breaks;
  for (int idx = 0; idx < m_names.GetSize(); ++idx) {
    auto field = std::make_unique<CField>(m_names[idx], TypeOfIndex(m_types[idx]), m_formats[idx], &target);
    const auto old = std::find_if(old_plain.begin(), old_plain.end(), [&](const auto& candidate) {
      return candidate->m_strName.CompareNoCase(m_names[idx]) == 0;
    });
    // An old field has at most one successor: if two columns share its name, the first takes over
    // the hidden flag and the links, and the second starts fresh.
    if (old != old_plain.end() && !fields[old->get()]) {
      field->m_nHidden = (*old)->m_nHidden;
      fields[old->get()] = field.get();
    }
    if (m_nFormat == kFixedFormat) {
      // Positions become widths again: breaks 5 and 12 with three names give 5, 12 - 5 = 7 and -1
      // for the rest of the line.
      field->m_nWidth = idx < breaks.GetCount() ? breaks[idx] - (idx > 0 ? breaks[idx - 1] : 0) : -1;
    }
    target.AddField(std::move(field));
  }
  // Transformed fields stay after the plain ones, with whatever refers to them.
  for (auto& field : transformed) target.AddField(std::move(field));
  // The selection may point to one of the old fields, which are destroyed on return.
  target.m_pSelectedField = nullptr;
  if (query) {
    // Relinking waits until the map is complete; done earlier, it would remove relations whose
    // field still had a successor to come.
    RelinkRelations(*query, fields);
    RelinkCriteria(query->m_criterias, fields);
  }
}

// Edits a table in place through the wizard. The sheet works on its own settings, so anything but
// a finished wizard leaves table and document untouched and returns false.
bool EditTextTable(CTarnwickDoc& doc, CTable& table) {
  CTextFileSheet sheet(false);
  sheet.LoadFromTable(table);
  if (RunModal(sheet) != ID_WIZFINISH) return false;
  sheet.FillTable(&table, table.m_pQuery);
  doc.SetModifiedFlag(true);
  doc.UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY, nullptr);
  return true;
}
