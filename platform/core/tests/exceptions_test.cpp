#include "platform/core/exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

TEST(ExceptionsTest, MessagesNameWhatAndWhere) {
  struct Row {
    CException error;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {CArchiveException(CArchiveException::endOfFile, u"/p/a.cubproj"),
       "The file \"/p/a.cubproj\" ends early: it is incomplete or damaged."},
      {CArchiveException(CArchiveException::badSchema), "The file has an unexpected format."},
      {CFileException(CFileException::fileNotFound, ENOENT, u"/p/x"),
       "File not found \"/p/x\" (No such file or directory)."},
      {CFileException(CFileException::diskFull), "Disk full."},
      {_com_error(-2147467259, u"[ODBC] table missing"), "[ODBC] table missing"},
      {_com_error(-2147467259), "Unknown error 0x80004005"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(std::string(row.error.what()), row.expected);
    EXPECT_EQ(row.error.GetErrorMessage(), CString(row.expected));
  }
  EXPECT_EQ(CFileException::OsErrorToCause(EACCES), CFileException::accessDenied);
  EXPECT_EQ(CFileException::OsErrorToCause(ENOSPC), CFileException::diskFull);
}

TEST(ExceptionsTest, ThrowHelpersKeepTheirDetails) {
  try {
    AfxThrowFileException(CFileException::accessDenied, EACCES, u"/etc/x");
  } catch (const CException& error) {
    const auto* file_error = dynamic_cast<const CFileException*>(&error);
    ASSERT_NE(file_error, nullptr);
    EXPECT_EQ(file_error->m_cause, CFileException::accessDenied);
    EXPECT_EQ(file_error->m_lOsError, EACCES);
    EXPECT_EQ(file_error->m_strFileName, CString(u"/etc/x"));
  }
  try {
    throw _com_error(-5, u"described");
  } catch (const std::exception& error) {
    const auto& com_error = dynamic_cast<const _com_error&>(error);
    EXPECT_EQ(com_error.Error(), -5);
    EXPECT_EQ(com_error.Description(), CString(u"described"));
  }
  EXPECT_THROW(AfxThrowUserException(), CUserException);
  EXPECT_THROW(AfxThrowArchiveException(CArchiveException::endOfFile), CArchiveException);
}

}  // namespace
