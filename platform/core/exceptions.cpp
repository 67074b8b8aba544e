#include "platform/core/exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// " "name"" when there is a name, else nothing.
CString Quoted(const CString& file_name) {
  if (file_name.IsEmpty()) return {};
  return u" \"" + file_name + u"\"";
}

CString ArchiveMessage(int cause, const CString& file_name) {
  const CString file = Quoted(file_name);
  switch (cause) {
    case CArchiveException::none: return u"No error in archive" + file + u".";
    case CArchiveException::readOnly: return u"Tried to write to an archive opened for reading" + file + u".";
    case CArchiveException::endOfFile: return u"The file" + file + u" ends early: it is incomplete or damaged.";
    case CArchiveException::writeOnly: return u"Tried to read from an archive opened for writing" + file + u".";
    case CArchiveException::badIndex:
    case CArchiveException::badClass:
    case CArchiveException::badSchema: return u"The file" + file + u" has an unexpected format.";
    case CArchiveException::bufferFull: return u"The archive buffer is full" + file + u".";
    default: return u"Cannot read or write the file" + file + u".";
  }
}

const char16_t* FileCauseText(int cause) {
  switch (cause) {
    case CFileException::none: return u"No error";
    case CFileException::fileNotFound: return u"File not found";
    case CFileException::badPath: return u"Invalid path";
    case CFileException::tooManyOpenFiles: return u"Too many open files";
    case CFileException::accessDenied: return u"Access denied";
    case CFileException::invalidFile: return u"Invalid file";
    case CFileException::removeCurrentDir: return u"Cannot remove the current folder";
    case CFileException::directoryFull: return u"Folder full";
    case CFileException::badSeek: return u"Cannot move in the file";
    case CFileException::hardIO: return u"Input/output error";
    case CFileException::sharingViolation:
    case CFileException::lockViolation: return u"File locked";
    case CFileException::diskFull: return u"Disk full";
    case CFileException::endOfFile: return u"Unexpected end of file";
    default: return u"Cannot access the file";
  }
}

CString OsErrorText(int os_error) {
  char buffer[256];
  return CString(strerror_r(os_error, buffer, sizeof(buffer)));
}

CString FileMessage(int cause, int os_error, const CString& file_name) {
  CString message = CString(FileCauseText(cause)) + Quoted(file_name);
  if (os_error > 0) message += u" (" + OsErrorText(os_error) + u")";
  return message + u".";
}

CString ComMessage(HRESULT hr, const CString& description) {
  if (!description.IsEmpty()) return description;
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "Unknown error 0x%08X", static_cast<unsigned>(hr));
  return CString(buffer);
}

}  // namespace

CException::CException(CString message) { SetMessage(std::move(message)); }

void CException::SetMessage(CString message) {
  message_ = std::move(message);
  what_ = message_.ToUtf8();
}

CUserException::CUserException() : CException(u"The command was abandoned.") {}

CInvalidArgException::CInvalidArgException() : CException(u"An index or argument is out of range.") {}

CArchiveException::CArchiveException(int cause, CString file_name)
    : CException(ArchiveMessage(cause, file_name)), m_cause(cause), m_strFileName(std::move(file_name)) {}

CFileException::CFileException(int cause, int os_error, CString file_name)
    : CException(FileMessage(cause, os_error, file_name)),
      m_cause(cause),
      m_lOsError(os_error),
      m_strFileName(std::move(file_name)) {}

int CFileException::OsErrorToCause(int os_error) {
  switch (os_error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return sharingViolation;
    case ESPIPE:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
  }
}

_com_error::_com_error(HRESULT hr, CString description)
    : CException(ComMessage(hr, description)), hr_(hr), description_(std::move(description)) {}

void AfxThrowUserException() { throw CUserException(); }

void AfxThrowInvalidArgException() { throw CInvalidArgException(); }

void AfxThrowArchiveException(int cause, const CString& file_name) { throw CArchiveException(cause, file_name); }

void AfxThrowFileException(int cause, int os_error, const CString& file_name) {
  throw CFileException(cause, os_error, file_name);
}
