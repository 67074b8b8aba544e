#pragma once
// Exception classes with MFC's names. Thrown by value, caught by reference; the message
// text is what a user sees when a boundary reports the failure.
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "platform/core/cstring.h"

// COM's result code: 32 bits, negative on failure.
using HRESULT = std::int32_t;

class CException : public std::exception {
 public:
  CException() = default;
  explicit CException(CString message);

  const char* what() const noexcept override { return what_.c_str(); }
  // The text a user can act on (never empty for the classes below).
  CString GetErrorMessage() const { return message_; }

 protected:
  void SetMessage(CString message);

 private:
  CString message_;
  std::string what_;  // UTF-8 copy for what()
};

// Abandons a command after its message was shown; boundaries end it silently.
class CUserException : public CException {
 public:
  CUserException();
};

// An index outside an array's bounds (MFC throws this from its collections).
class CInvalidArgException : public CException {
 public:
  CInvalidArgException();
  explicit CInvalidArgException(CString message) : CException(std::move(message)) {}
};

class CArchiveException : public CException {
 public:
  // Same values as MFC's cause codes.
  enum {
    none,
    genericException,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema,
    bufferFull,
  };
  explicit CArchiveException(int cause = none, CString file_name = {});

  int m_cause;
  CString m_strFileName;
};

class CFileException : public CException {
 public:
  // Same values as MFC's cause codes.
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };
  // os_error is an errno value (-1 when none); its text joins the message.
  explicit CFileException(int cause = none, int os_error = -1, CString file_name = {});

  // The cause that best describes an errno value.
  static int OsErrorToCause(int os_error);

  int m_cause;
  int m_lOsError;
  CString m_strFileName;
};

// A failed COM-style call: the result code and the provider's description.
class _com_error : public CException {  // NOLINT: MFC/COM name
 public:
  explicit _com_error(HRESULT hr, CString description = {});

  HRESULT Error() const { return hr_; }
  CString Description() const { return description_; }
  // The description, or a generic text naming the code when there is none.
  CString ErrorMessage() const { return GetErrorMessage(); }

 private:
  HRESULT hr_;
  CString description_;
};

[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowArchiveException(int cause, const CString& file_name = {});
[[noreturn]] void AfxThrowFileException(int cause, int os_error = -1, const CString& file_name = {});
