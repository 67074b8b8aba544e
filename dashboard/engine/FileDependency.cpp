#include "dashboard/engine/FileDependency.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/ctime.h"
#include "platform/core/private_file.h"

namespace {

// Data are read in pieces, so a damaged size cannot make us allocate more than the file holds.
constexpr std::size_t kReadPiece = 64 * 1024;

void ReadData(CArchive& ar, std::vector<std::uint8_t>& data, int size) {
  data.clear();
  while (static_cast<int>(data.size()) < size) {
    const std::size_t piece = std::min(kReadPiece, static_cast<std::size_t>(size) - data.size());
    const std::size_t old_size = data.size();
    data.resize(old_size + piece);
    if (ar.Read(data.data() + old_size, static_cast<unsigned>(piece)) != piece) {
      AfxThrowArchiveException(CArchiveException::endOfFile);
    }
  }
}

// The size written or extracted is never more than the bytes held, so the record always reads
// back and no byte past the data is read.
std::size_t HeldSize(int size, const std::vector<std::uint8_t>& data) {
  return std::min(static_cast<std::size_t>(std::max(0, size)), data.size());
}

}  // namespace

CFileDependency::CFileDependency(const CString& name, const CString& source_path, int kind)
    : m_nKind(kind), m_time(pelmaris::core::CurrentTimeT()), m_strName(name) {
  std::ifstream in(source_path.ToUtf8(), std::ios::binary);
  if (!in) return;
  m_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  m_nSize = static_cast<int>(m_data.size());
}

void CFileDependency::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    const std::size_t size = HeldSize(m_nSize, m_data);
    ar << m_strName << CTime(m_time) << static_cast<std::int32_t>(m_nKind) << static_cast<std::int32_t>(size);
    ar.Write(m_data.data(), static_cast<unsigned>(size));
    return;
  }
  CTime time;
  std::int32_t kind = 0;
  std::int32_t size = 0;
  ar >> m_strName >> time >> kind >> size;
  if (size < 0) AfxThrowArchiveException(CArchiveException::badIndex);
  m_time = time.GetTime();
  m_nKind = kind;
  ReadData(ar, m_data, size);
  m_nSize = size;
}

CString CFileDependency::Extract(const CString& folder) const {
  const CString path = folder + u"/" + m_strName;
  std::string bytes = m_nKind == 1 ? std::string("\xFF\xFE", 2) : std::string();
  bytes.append(reinterpret_cast<const char*>(m_data.data()), HeldSize(m_nSize, m_data));
  pelmaris::core::WritePrivateFileOrThrow(path, bytes);
  // The stored moment itself, both access and modification.
  const timespec times[2] = {{static_cast<time_t>(m_time), 0}, {static_cast<time_t>(m_time), 0}};
  ::utimensat(AT_FDCWD, path.ToUtf8().c_str(), times, 0);
  return path;
}

bool IsPlainFileName(const CString& name) {
  // With the separators refused below the name is one path part: only "." and ".." leave it.
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  for (int pos = 0; pos < name.GetLength(); ++pos) {
    const char16_t ch = name[pos];
    if (ch == u'/' || ch == u'\\' || ch < 0x20 || ch == 0x7F) return false;
  }
  return true;
}
